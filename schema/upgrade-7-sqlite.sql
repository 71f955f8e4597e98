-- Step 7: the car's papers and services, the driver's licence, a second driver.
-- Adds columns and a table; every row stays as it is and the new columns start empty. Dates are
-- yyyy-MM-dd; a paper or licence is valid through the whole of its last day.
ALTER TABLE "车辆信息" ADD COLUMN "交强险到期日" TEXT CHECK ("交强险到期日" IS NULL OR "交强险到期日" = '' OR coalesce(date("交强险到期日"), '') = "交强险到期日");
ALTER TABLE "车辆信息" ADD COLUMN "商业险到期日" TEXT CHECK ("商业险到期日" IS NULL OR "商业险到期日" = '' OR coalesce(date("商业险到期日"), '') = "商业险到期日");
ALTER TABLE "车辆信息" ADD COLUMN "年检到期日" TEXT CHECK ("年检到期日" IS NULL OR "年检到期日" = '' OR coalesce(date("年检到期日"), '') = "年检到期日");
ALTER TABLE "车辆信息" ADD COLUMN "保养间隔公里" INTEGER CHECK ("保养间隔公里" IS NULL OR "保养间隔公里" > 0);
ALTER TABLE "车辆信息" ADD COLUMN "保养间隔月" INTEGER CHECK ("保养间隔月" IS NULL OR "保养间隔月" > 0);
ALTER TABLE "车辆信息" ADD COLUMN "准驾车型" TEXT CHECK ("准驾车型" IS NULL OR "准驾车型" IN ('', 'C1', 'C2'));
ALTER TABLE "客户信息" ADD COLUMN "驾驶证号" TEXT;
ALTER TABLE "客户信息" ADD COLUMN "驾驶证准驾车型" TEXT;
ALTER TABLE "客户信息" ADD COLUMN "驾驶证有效期至" TEXT CHECK ("驾驶证有效期至" IS NULL OR "驾驶证有效期至" = '' OR coalesce(date("驾驶证有效期至"), '') = "驾驶证有效期至");
ALTER TABLE "汽车租赁信息" ADD COLUMN "第二驾驶人ID" TEXT;
CREATE TABLE IF NOT EXISTS "保养记录" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "车牌ID"   TEXT NOT NULL,
    "保养日期" TEXT NOT NULL CHECK (coalesce(date("保养日期"), '') = "保养日期"),
    "保养里程" INTEGER CHECK ("保养里程" IS NULL OR "保养里程" >= 0),
    "保养项目" TEXT,
    "保养费用" REAL CHECK ("保养费用" IS NULL OR "保养费用" >= 0),
    "经办人"   TEXT,
    "登记时间" TEXT CHECK ("登记时间" IS NULL OR "登记时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')
) STRICT;
-- A car's current odometer: the highest reading at a return, found per car.
CREATE INDEX IF NOT EXISTS "ix_汽车租赁信息_车牌ID_还车里程" ON "汽车租赁信息" ("车牌ID", "还车里程");
CREATE INDEX IF NOT EXISTS "ix_保养记录_车牌ID_保养日期" ON "保养记录" ("车牌ID", "保养日期");

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 7 WHERE "版本" < 7;
