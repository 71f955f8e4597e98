-- Step 5: bookings ahead ("预订信息"). Adds a table and its index; the rows stay as they are.
CREATE TABLE IF NOT EXISTS "预订信息" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "车牌ID"   TEXT NOT NULL,
    "客户ID"   TEXT,
    "租赁模式" TEXT,
    "租车时间" TEXT NOT NULL CHECK ("租车时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "还车时间" TEXT NOT NULL CHECK ("还车时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "预订状态" TEXT NOT NULL,
    "经办人"   TEXT,
    "登记时间" TEXT CHECK ("登记时间" IS NULL OR "登记时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    CHECK ("还车时间" > "租车时间")
) STRICT;
CREATE INDEX IF NOT EXISTS "ix_预订信息_车牌ID_预订状态" ON "预订信息" ("车牌ID", "预订状态");

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 5 WHERE "版本" < 5;
