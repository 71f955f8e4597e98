-- Step 4: the car's condition at hand-over, customers who may not rent, repair periods.
-- Adds columns only; every row stays as it is and the new columns start empty.
ALTER TABLE "车辆信息" ADD COLUMN "维修结束日期" TEXT CHECK ("维修结束日期" IS NULL OR "维修结束日期" = '' OR coalesce(date("维修结束日期"), '') = "维修结束日期");
ALTER TABLE "客户信息" ADD COLUMN "禁止租车" TEXT;
ALTER TABLE "客户信息" ADD COLUMN "禁租原因" TEXT;
ALTER TABLE "汽车租赁信息" ADD COLUMN "出车里程" INTEGER CHECK ("出车里程" IS NULL OR "出车里程" >= 0);
ALTER TABLE "汽车租赁信息" ADD COLUMN "出车油量" INTEGER CHECK ("出车油量" IS NULL OR "出车油量" BETWEEN 0 AND 8);
ALTER TABLE "汽车租赁信息" ADD COLUMN "出车车况" TEXT;
ALTER TABLE "汽车租赁信息" ADD COLUMN "还车里程" INTEGER CHECK ("还车里程" IS NULL OR "还车里程" >= 0);
ALTER TABLE "汽车租赁信息" ADD COLUMN "还车油量" INTEGER CHECK ("还车油量" IS NULL OR "还车油量" BETWEEN 0 AND 8);
ALTER TABLE "汽车租赁信息" ADD COLUMN "还车车况" TEXT;

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 4 WHERE "版本" < 4;
