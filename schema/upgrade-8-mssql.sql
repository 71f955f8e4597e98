-- Step 8: traffic violations matched to their rental, the ledger of every payment and the
-- violation deposit kept back at a return. Adds tables and indexes; every row stays as it is.
IF OBJECT_ID(N'违章记录', N'U') IS NULL
    CREATE TABLE [违章记录] (
        [ID]       int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
        [车牌ID]   nvarchar(450) NOT NULL,
        [违章时间] datetime2(0) NOT NULL,
        [违章地点] nvarchar(400),
        [违章行为] nvarchar(400),
        [罚款金额] float CHECK ([罚款金额] IS NULL OR [罚款金额] >= 0),
        [扣分]     int CHECK ([扣分] IS NULL OR [扣分] >= 0),
        [处理状态] nvarchar(20) NOT NULL CHECK ([处理状态] IN (N'待处理', N'已转客户', N'客户已处理', N'本店处理')),
        [合同ID]   int,
        [登记时间] datetime2(0),
        [经办人]   nvarchar(200)
    );
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_违章记录_合同ID' AND object_id = OBJECT_ID(N'违章记录'))
    CREATE INDEX [ix_违章记录_合同ID] ON [违章记录] ([合同ID]);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_违章记录_违章时间' AND object_id = OBJECT_ID(N'违章记录'))
    CREATE INDEX [ix_违章记录_违章时间] ON [违章记录] ([违章时间]);
-- Every payment across the desk, in whole cents: into the till positive, out of it negative.
IF OBJECT_ID(N'收付款记录', N'U') IS NULL
    CREATE TABLE [收付款记录] (
        [ID]       int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
        [合同ID]   int NOT NULL,
        [时间]     datetime2(0) NOT NULL,
        [类型]     nvarchar(20) NOT NULL CHECK ([类型] IN (N'押金', N'补交', N'退款', N'违章押金留存', N'违章押金退还', N'违章罚款')),
        [金额]     int NOT NULL,
        [支付方式] nvarchar(20) NOT NULL CHECK ([支付方式] IN (N'现金', N'微信', N'支付宝', N'银行卡', N'其他')),
        [经办人]   nvarchar(200)
    );
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_收付款记录_合同ID' AND object_id = OBJECT_ID(N'收付款记录'))
    CREATE INDEX [ix_收付款记录_合同ID] ON [收付款记录] ([合同ID]);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_收付款记录_时间' AND object_id = OBJECT_ID(N'收付款记录'))
    CREATE INDEX [ix_收付款记录_时间] ON [收付款记录] ([时间], [经办人]);
-- The violation deposit kept back at a return, one per contract, until it is released.
IF OBJECT_ID(N'违章押金', N'U') IS NULL
    CREATE TABLE [违章押金] (
        [ID]         int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
        [合同ID]     int NOT NULL UNIQUE,
        [留存金额]   int NOT NULL CHECK ([留存金额] > 0),
        [留存时间]   datetime2(0) NOT NULL,
        [到期日期]   datetime2(0) NOT NULL,
        [状态]       nvarchar(20) NOT NULL CHECK ([状态] IN (N'留存', N'已退还')),
        [扣除罚款]   int CHECK ([扣除罚款] IS NULL OR [扣除罚款] >= 0),
        [退还时间]   datetime2(0),
        [经办人]     nvarchar(200),
        [退还经办人] nvarchar(200)
    );
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_违章押金_状态_到期日期' AND object_id = OBJECT_ID(N'违章押金'))
    CREATE INDEX [ix_违章押金_状态_到期日期] ON [违章押金] ([状态], [到期日期]);
-- A violation's rental: the car's contract that began last before it.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_汽车租赁信息_车牌ID_租车时间' AND object_id = OBJECT_ID(N'汽车租赁信息'))
    CREATE INDEX [ix_汽车租赁信息_车牌ID_租车时间] ON [汽车租赁信息] ([车牌ID], [租车时间]);

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE [数据库版本] SET [版本] = 8 WHERE [版本] < 8;
