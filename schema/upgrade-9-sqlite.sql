-- Step 9: the trail of a row (操作日志 by table and row), which the clerks' revenue report reads
-- for each returned contract. Adds an index only; the rows stay as they are.
CREATE INDEX IF NOT EXISTS "ix_操作日志_数据表_记录ID" ON "操作日志" ("数据表", "记录ID");

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 9 WHERE "版本" < 9;
