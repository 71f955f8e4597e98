-- Step 8: traffic violations matched to their rental, the ledger of every payment and the
-- violation deposit kept back at a return. Adds tables and indexes; every row stays as it is.
CREATE TABLE IF NOT EXISTS "违章记录" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "车牌ID"   TEXT NOT NULL,
    "违章时间" TEXT NOT NULL CHECK ("违章时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "违章地点" TEXT,
    "违章行为" TEXT,
    "罚款金额" REAL CHECK ("罚款金额" IS NULL OR "罚款金额" >= 0),
    "扣分"     INTEGER CHECK ("扣分" IS NULL OR "扣分" >= 0),
    "处理状态" TEXT NOT NULL CHECK ("处理状态" IN ('待处理', '已转客户', '客户已处理', '本店处理')),
    "合同ID"   INTEGER,
    "登记时间" TEXT CHECK ("登记时间" IS NULL OR "登记时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "经办人"   TEXT
) STRICT;
CREATE INDEX IF NOT EXISTS "ix_违章记录_合同ID" ON "违章记录" ("合同ID");
CREATE INDEX IF NOT EXISTS "ix_违章记录_违章时间" ON "违章记录" ("违章时间");
-- Every payment across the desk, in whole cents: into the till positive, out of it negative.
CREATE TABLE IF NOT EXISTS "收付款记录" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "合同ID"   INTEGER NOT NULL,
    "时间"     TEXT NOT NULL CHECK ("时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "类型"     TEXT NOT NULL CHECK ("类型" IN ('押金', '补交', '退款', '违章押金留存', '违章押金退还', '违章罚款')),
    "金额"     INTEGER NOT NULL,
    "支付方式" TEXT NOT NULL CHECK ("支付方式" IN ('现金', '微信', '支付宝', '银行卡', '其他')),
    "经办人"   TEXT
) STRICT;
CREATE INDEX IF NOT EXISTS "ix_收付款记录_合同ID" ON "收付款记录" ("合同ID");
CREATE INDEX IF NOT EXISTS "ix_收付款记录_时间" ON "收付款记录" ("时间", "经办人");
-- The violation deposit kept back at a return, one per contract, until it is released.
CREATE TABLE IF NOT EXISTS "违章押金" (
    "ID"         INTEGER PRIMARY KEY AUTOINCREMENT,
    "合同ID"     INTEGER NOT NULL UNIQUE,
    "留存金额"   INTEGER NOT NULL CHECK ("留存金额" > 0),
    "留存时间"   TEXT NOT NULL CHECK ("留存时间" GLOB
                   '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "到期日期"   TEXT NOT NULL CHECK ("到期日期" GLOB
                   '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "状态"       TEXT NOT NULL CHECK ("状态" IN ('留存', '已退还')),
    "扣除罚款"   INTEGER CHECK ("扣除罚款" IS NULL OR "扣除罚款" >= 0),
    "退还时间"   TEXT CHECK ("退还时间" IS NULL OR "退还时间" GLOB
                   '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "经办人"     TEXT,
    "退还经办人" TEXT
) STRICT;
CREATE INDEX IF NOT EXISTS "ix_违章押金_状态_到期日期" ON "违章押金" ("状态", "到期日期");
-- A violation's rental: the car's contract that began last before it.
CREATE INDEX IF NOT EXISTS "ix_汽车租赁信息_车牌ID_租车时间" ON "汽车租赁信息" ("车牌ID", "租车时间");

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 8 WHERE "版本" < 8;
