-- Step 4: the car's condition at hand-over, customers who may not rent, repair periods.
-- Adds columns only; every row stays as it is and the new columns start empty.
-- By hand, as the owner of the tables (or a superuser), in one transaction:
--   psql -v ON_ERROR_STOP=1 -1 -d 汽车租赁 -f schema/upgrade-4-postgresql.sql
-- The same on a database created with unquoted names: this step names none that fold.
ALTER TABLE "车辆信息" ADD COLUMN IF NOT EXISTS "维修结束日期" text CHECK ("维修结束日期" IS NULL OR "维修结束日期" = '' OR "维修结束日期" ~ '^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$');
ALTER TABLE "客户信息" ADD COLUMN IF NOT EXISTS "禁止租车" text;
ALTER TABLE "客户信息" ADD COLUMN IF NOT EXISTS "禁租原因" text;
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "出车里程" integer CHECK ("出车里程" >= 0);
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "出车油量" integer CHECK ("出车油量" BETWEEN 0 AND 8);
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "出车车况" text;
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "还车里程" integer CHECK ("还车里程" >= 0);
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "还车油量" integer CHECK ("还车油量" BETWEEN 0 AND 8);
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "还车车况" text;

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 4 WHERE "版本" < 4;
