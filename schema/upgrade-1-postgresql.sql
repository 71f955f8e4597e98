-- Step 1: a shop's database from its old installation (version 0, no "数据库版本") to version 1.
-- The program runs it at connection, in one transaction. Before that it lists the rows that break
-- one of the unique rules below and leaves that rule's index out while they exist.
-- By hand, as the owner of the tables (or a superuser), in one transaction:
--   psql -v ON_ERROR_STOP=1 -1 -d 汽车租赁 -f schema/upgrade-1-postgresql.sql
-- On a database created with unquoted names (id, 车牌id, 客户id), the names as it has them:
--   sed -f schema/unquoted-postgresql.sed schema/upgrade-1-postgresql.sql | psql -v ON_ERROR_STOP=1 -1 -d 汽车租赁 -f -

CREATE TABLE IF NOT EXISTS "数据库版本" ("版本" integer NOT NULL);

-- An Argon2id hash is 97 characters long.
ALTER TABLE "管理员信息" ALTER COLUMN "密码" TYPE text;

CREATE UNIQUE INDEX IF NOT EXISTS "ux_车辆信息_车牌号码" ON "车辆信息" ("车牌号码");

CREATE UNIQUE INDEX IF NOT EXISTS "ux_汽车租赁信息_出租车辆" ON "汽车租赁信息" ("车牌ID")
    WHERE "合同状态" = '出租';

INSERT INTO "数据库版本" ("版本") SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM "数据库版本");
UPDATE "数据库版本" SET "版本" = 1 WHERE "版本" < 1;
