-- Step 10: two indexes a new database has from its first day and a shop's database brought up
-- from its old installation lacked: the customers' display text, which contracts, the home
-- screen and the reports join on, and the contracts by state. Adds indexes only; the rows stay
-- as they are.
CREATE INDEX IF NOT EXISTS "ix_客户信息_显示" ON "客户信息" (("客户名称" || ' ' || "身份证号"));
CREATE INDEX IF NOT EXISTS "ix_汽车租赁信息_合同状态" ON "汽车租赁信息" ("合同状态");

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 10 WHERE "版本" < 10;
