-- Step 1: a shop's database from its old installation (version 0, no [数据库版本]) to version 1.
-- The program runs it at connection, in one transaction. Before that it lists the rows that break
-- one of the unique rules below and leaves that rule's index out while they exist.
-- By hand:  sqlcmd -d 汽车租赁 -b -i schema/upgrade-1-mssql.sql

IF OBJECT_ID(N'数据库版本', N'U') IS NULL CREATE TABLE [数据库版本] ([版本] int NOT NULL);

-- An Argon2id hash is 97 characters long.
ALTER TABLE [管理员信息] ALTER COLUMN [密码] nvarchar(400);

-- Several cars without a plate yet would collide in a plain unique index: SQL Server counts NULLs.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ux_车辆信息_车牌号码')
    CREATE UNIQUE INDEX [ux_车辆信息_车牌号码] ON [车辆信息] ([车牌号码]) WHERE [车牌号码] IS NOT NULL;

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ux_汽车租赁信息_出租车辆')
    CREATE UNIQUE INDEX [ux_汽车租赁信息_出租车辆] ON [汽车租赁信息] ([车牌ID])
        WHERE [合同状态] = N'出租';

IF NOT EXISTS (SELECT 1 FROM [数据库版本]) INSERT INTO [数据库版本] ([版本]) VALUES (1);
UPDATE [数据库版本] SET [版本] = 1 WHERE [版本] < 1;
