-- Car rental database, SQL Server 2016 or later.  Run once into an empty database, as UTF-8:
--   sqlcmd -S server -d 汽车租赁 -I -f 65001 -i schema/mssql.sql
-- Text columns are nvarchar (Unicode), amounts float, date-times datetime2(0). The filtered index
-- below needs QUOTED_IDENTIFIER and ANSI_NULLS on, here and in every session that writes to the
-- contracts table (ODBC drivers switch both on by default).
SET ANSI_NULLS ON;
SET QUOTED_IDENTIFIER ON;
GO

CREATE TABLE [车辆信息] (
    [ID]       int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    [车牌号码] nvarchar(450),
    [车辆类型] nvarchar(200),
    [车辆名称] nvarchar(200),
    [车辆颜色] nvarchar(100),
    [汽车状态] nvarchar(100),
    [押金]     float,
    [日租金]   float,
    [周末租金] float,
    [周租金]   float,
    [月租金]   float,
    [超时费用] float,
    [车辆描述] nvarchar(max),
    -- A car under repair: the planned last day of the repair, yyyy-MM-dd.
    [维修结束日期] nvarchar(10),
    -- The car's papers, valid through the whole of their last day (yyyy-MM-dd); its service
    -- interval; the licence class it needs ("C1" manual, "C2" automatic; empty reads as C1).
    [交强险到期日] nvarchar(10),
    [商业险到期日] nvarchar(10),
    [年检到期日]   nvarchar(10),
    [保养间隔公里] int CHECK ([保养间隔公里] > 0),
    [保养间隔月]   int CHECK ([保养间隔月] > 0),
    [准驾车型]     nvarchar(2) CHECK ([准驾车型] IN (N'', N'C1', N'C2'))
);
-- Several cars without a plate yet would collide in a plain unique index: SQL Server counts NULLs.
CREATE UNIQUE INDEX [ux_车辆信息_车牌号码] ON [车辆信息] ([车牌号码]) WHERE [车牌号码] IS NOT NULL;

CREATE TABLE [管理员信息] (
    [ID]   int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    [名称] nvarchar(200),
    [密码] nvarchar(400),
    [角色] nvarchar(10) NULL DEFAULT N'店员' CHECK ([角色] IN (N'店长', N'店员'))
);

CREATE TABLE [会员类型信息] (
    [ID]           int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    [会员类型名称] nvarchar(200),
    [打折率]       float
);

CREATE TABLE [客户信息] (
    [ID]       int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    [客户名称] nvarchar(1000),
    [性别]     nvarchar(20),
    [年龄]     nvarchar(20),
    [身份证号] nvarchar(1000),
    [电话]     nvarchar(100),
    [工作单位] nvarchar(400),
    [地址]     nvarchar(1000),
    [邮编]     nvarchar(20),
    [EMAIL]    nvarchar(400),
    [会员类型] nvarchar(200),
    -- N'是': the customer may not rent; the reason is shown to the clerk who tries.
    [禁止租车] nvarchar(20),
    [禁租原因] nvarchar(1000),
    -- The driving licence: number, class (A1 … C2), last valid day (yyyy-MM-dd).
    [驾驶证号]       nvarchar(100),
    [驾驶证准驾车型] nvarchar(20),
    [驾驶证有效期至] nvarchar(10)
);
-- The display text the contracts join on is an expression: SQL Server indexes only a computed
-- column, which would add a column to the table, so it stays unindexed here.

CREATE TABLE [汽车租赁信息] (
    [ID]           int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    [合同编号]     nvarchar(100),
    [车牌ID]       nvarchar(450),
    [客户ID]       nvarchar(2100),
    [租赁模式]     nvarchar(100),
    [租车时间]     datetime2(0),
    [还车时间]     datetime2(0),
    [证件是否齐全] nvarchar(20),
    [租车费用]     float,
    [合同状态]     nvarchar(100),
    [归还日期]     datetime2(0),
    [加油费]       float,
    [罚单]         float,
    [维修费用]     float,
    [超时时间]     float,
    [其它费用]     float,
    [备注]         nvarchar(max),
    [实收押金费用] float,
    [实际租车费用] float,
    -- The car as it left and came back: odometer in km, fuel in eighths of a tank, damage.
    [出车里程]     int CHECK ([出车里程] >= 0),
    [出车油量]     int CHECK ([出车油量] BETWEEN 0 AND 8),
    [出车车况]     nvarchar(max),
    [还车里程]     int CHECK ([还车里程] >= 0),
    [还车油量]     int CHECK ([还车油量] BETWEEN 0 AND 8),
    [还车车况]     nvarchar(max),
    -- A second driver: the customer's display text, as 客户ID holds it.
    [第二驾驶人ID] nvarchar(2100)
);
CREATE INDEX [ix_汽车租赁信息_合同状态] ON [汽车租赁信息] ([合同状态]);
-- One car can never hold two open contracts, whoever writes to the database.
CREATE UNIQUE INDEX [ux_汽车租赁信息_出租车辆] ON [汽车租赁信息] ([车牌ID]) WHERE [合同状态] = N'出租';
-- The home screen "今日业务": open contracts by planned return, returns by day with their
-- charge, rentals by day.
CREATE INDEX [ix_汽车租赁信息_合同状态_还车时间] ON [汽车租赁信息] ([合同状态], [还车时间]);
CREATE INDEX [ix_汽车租赁信息_合同状态_归还日期] ON [汽车租赁信息] ([合同状态], [归还日期], [实际租车费用]);
CREATE INDEX [ix_汽车租赁信息_租车时间] ON [汽车租赁信息] ([租车时间]);
-- A car's current odometer: the highest reading at a return, found per car.
CREATE INDEX [ix_汽车租赁信息_车牌ID_还车里程] ON [汽车租赁信息] ([车牌ID], [还车里程]);

-- Bookings ahead. SQL Server has no exclusion constraint: the program checks and inserts
-- under an update lock on the car's row.
CREATE TABLE [预订信息] (
    [ID]       int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    [车牌ID]   nvarchar(450) NOT NULL,
    [客户ID]   nvarchar(2100),
    [租赁模式] nvarchar(100),
    [租车时间] datetime2(0) NOT NULL,
    [还车时间] datetime2(0) NOT NULL,
    [预订状态] nvarchar(100) NOT NULL,
    [经办人]   nvarchar(200),
    [登记时间] datetime2(0),
    CHECK ([还车时间] > [租车时间])
);
CREATE INDEX [ix_预订信息_车牌ID_预订状态] ON [预订信息] ([车牌ID], [预订状态]);

-- A car's services: the odometer and day of each, for the next one's due date and reading.
CREATE TABLE [保养记录] (
    [ID]       int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    [车牌ID]   nvarchar(450) NOT NULL,
    [保养日期] nvarchar(10) NOT NULL,
    [保养里程] int CHECK ([保养里程] >= 0),
    [保养项目] nvarchar(max),
    [保养费用] float CHECK ([保养费用] >= 0),
    [经办人]   nvarchar(200),
    [登记时间] datetime2(0)
);
CREATE INDEX [ix_保养记录_车牌ID_保养日期] ON [保养记录] ([车牌ID], [保养日期]);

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
CREATE INDEX [ix_违章记录_合同ID] ON [违章记录] ([合同ID]);
CREATE INDEX [ix_违章记录_违章时间] ON [违章记录] ([违章时间]);
-- Every payment across the desk, in whole cents: into the till positive, out of it negative.
CREATE TABLE [收付款记录] (
    [ID]       int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    [合同ID]   int NOT NULL,
    [时间]     datetime2(0) NOT NULL,
    [类型]     nvarchar(20) NOT NULL CHECK ([类型] IN (N'押金', N'补交', N'退款', N'违章押金留存', N'违章押金退还', N'违章罚款')),
    [金额]     int NOT NULL,
    [支付方式] nvarchar(20) NOT NULL CHECK ([支付方式] IN (N'现金', N'微信', N'支付宝', N'银行卡', N'其他')),
    [经办人]   nvarchar(200)
);
CREATE INDEX [ix_收付款记录_合同ID] ON [收付款记录] ([合同ID]);
CREATE INDEX [ix_收付款记录_时间] ON [收付款记录] ([时间], [经办人]);
-- The violation deposit kept back at a return, one per contract, until it is released.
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
CREATE INDEX [ix_违章押金_状态_到期日期] ON [违章押金] ([状态], [到期日期]);
-- A violation's rental: the car's contract that began last before it.
CREATE INDEX [ix_汽车租赁信息_车牌ID_租车时间] ON [汽车租赁信息] ([车牌ID], [租车时间]);

CREATE TABLE [租赁模式] (
    [租赁模式] nvarchar(100)
);
INSERT INTO [租赁模式] ([租赁模式]) VALUES (N'日租'), (N'周租'), (N'月租');

-- Only a lookup combo placed without a query of its own reads this.
CREATE TABLE [DataString] (
    [别名] nvarchar(400)
);
GO

-- The version of this structure; the program upgrades an older database step by step.
CREATE TABLE [数据库版本] (
    [版本] int NOT NULL
);
INSERT INTO [数据库版本] ([版本]) VALUES (10);
GO

CREATE VIEW [viw客户信息] AS
SELECT c.[ID],
       c.[客户名称] + N' ' + c.[身份证号] AS [客户信息],
       c.[客户名称],
       c.[身份证号],
       c.[电话],
       c.[会员类型],
       m.[打折率]
FROM [客户信息] c
LEFT JOIN [会员类型信息] m ON m.[会员类型名称] = c.[会员类型];
GO

CREATE VIEW [vFind] AS
SELECT r.[ID],
       r.[合同编号],
       r.[合同状态],
       r.[车牌ID],
       v.[车辆名称],
       v.[车辆类型],
       v.[车辆颜色],
       r.[客户ID],
       c.[客户名称],
       c.[电话],
       c.[会员类型],
       r.[租赁模式],
       r.[租车时间],
       r.[还车时间],
       r.[归还日期],
       r.[租车费用],
       r.[实收押金费用],
       r.[实际租车费用]
FROM [汽车租赁信息] r
LEFT JOIN [车辆信息] v ON v.[车牌号码] = r.[车牌ID]
LEFT JOIN [客户信息] c ON (c.[客户名称] + N' ' + c.[身份证号]) = r.[客户ID];
GO

-- Who changed what: one row per write, written in the write's own transaction. 变更内容 holds
-- the changed fields as JSON, {"列": {"old": ..., "new": ...}}; never a password.
CREATE TABLE [操作日志] (
    [ID]       int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    [时间]     datetime2(0),
    [管理员]   nvarchar(200),
    [柜台]     nvarchar(255),
    [操作]     nvarchar(50),
    [数据表]   nvarchar(100),
    [记录ID]   int,
    [变更内容] nvarchar(max)
);
CREATE INDEX [ix_操作日志_时间] ON [操作日志] ([时间]);
CREATE INDEX [ix_操作日志_数据表_记录ID] ON [操作日志] ([数据表], [记录ID]);
GO
