-- Step 2: the indexes of the home screen "今日业务" (open contracts by planned return, returns by
-- day with their charge, rentals by day). Adds indexes only; the rows stay as they are.
-- By hand, as the owner of the tables (or a superuser), in one transaction:
--   psql -v ON_ERROR_STOP=1 -1 -d 汽车租赁 -f schema/upgrade-2-postgresql.sql
-- The same on a database created with unquoted names: this step names none that fold.
CREATE INDEX IF NOT EXISTS "ix_汽车租赁信息_合同状态_还车时间" ON "汽车租赁信息" ("合同状态", "还车时间");
CREATE INDEX IF NOT EXISTS "ix_汽车租赁信息_合同状态_归还日期" ON "汽车租赁信息" ("合同状态", "归还日期", "实际租车费用");
CREATE INDEX IF NOT EXISTS "ix_汽车租赁信息_租车时间" ON "汽车租赁信息" ("租车时间");

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 2 WHERE "版本" < 2;
