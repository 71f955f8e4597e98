-- Step 4: the car's condition at hand-over, customers who may not rent, repair periods.
-- Adds columns only; every row stays as it is and the new columns start empty.
ALTER TABLE "车辆信息" ADD COLUMN IF NOT EXISTS "维修结束日期" text CHECK ("维修结束日期" IS NULL OR "维修结束日期" = '' OR "维修结束日期" ~ '^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$');
ALTER TABLE "客户信息" ADD COLUMN IF NOT EXISTS "禁止租车" text;
ALTER TABLE "客户信息" ADD COLUMN IF NOT EXISTS "禁租原因" text;
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "出车里程" integer CHECK ("出车里程" >= 0);
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "出车油量" integer CHECK ("出车油量" BETWEEN 0 AND 8);
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "出车车况" text;
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "还车里程" integer CHECK ("还车里程" >= 0);
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "还车油量" integer CHECK ("还车油量" BETWEEN 0 AND 8);
ALTER TABLE "汽车租赁信息" ADD COLUMN IF NOT EXISTS "还车车况" text;
