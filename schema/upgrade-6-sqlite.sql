-- Step 6: administrators get a role ("角色": "店长" or "店员"). Adds a column; a new account
-- is a clerk unless made otherwise, and every administrator there is now becomes a manager, so
-- nobody loses a right. Every other cell stays as it is.
ALTER TABLE "管理员信息" ADD COLUMN "角色" TEXT NOT NULL DEFAULT '店员' CHECK ("角色" IN ('店长', '店员'));
UPDATE "管理员信息" SET "角色" = '店长';
-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE "数据库版本" SET "版本" = 6 WHERE "版本" < 6;
