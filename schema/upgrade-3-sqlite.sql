-- Step 3: the audit trail.
-- Who changed what: one row per write, written in the write's own transaction. 变更内容 holds
-- the changed fields as JSON, {"列": {"old": ..., "new": ...}}; never a password.
CREATE TABLE IF NOT EXISTS "操作日志" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "时间"     TEXT CHECK ("时间" IS NULL OR "时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "管理员"   TEXT,
    "柜台"     TEXT,
    "操作"     TEXT,
    "数据表"   TEXT,
    "记录ID"   INTEGER,
    "变更内容" TEXT
) STRICT;
CREATE INDEX IF NOT EXISTS "ix_操作日志_时间" ON "操作日志" ("时间");

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 3 WHERE "版本" < 3;
