-- Step 6: administrators get a role ("角色": "店长" or "店员"). Adds a column; a new account
-- is a clerk unless made otherwise, and every administrator there is now becomes a manager, so
-- nobody loses a right. Every other cell stays as it is. Run again, it changes nothing.
-- By hand, as the owner of the tables (or a superuser), in one transaction:
--   psql -v ON_ERROR_STOP=1 -1 -d 汽车租赁 -f schema/upgrade-6-postgresql.sql
-- The same on a database created with unquoted names: this step names none that fold.
ALTER TABLE "管理员信息" ADD COLUMN IF NOT EXISTS "角色" text CHECK ("角色" IN ('店长', '店员'));
UPDATE "管理员信息" SET "角色" = '店长' WHERE "角色" IS NULL;
ALTER TABLE "管理员信息" ALTER COLUMN "角色" SET DEFAULT '店员';
ALTER TABLE "管理员信息" ALTER COLUMN "角色" SET NOT NULL;
-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 6 WHERE "版本" < 6;
