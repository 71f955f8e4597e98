-- Step 7: the car's papers and services, the driver's licence, a second driver.
-- Adds columns and a table; every row stays as it is and the new columns start empty. Dates are
-- yyyy-MM-dd; a paper or licence is valid through the whole of its last day.
IF COL_LENGTH(N'车辆信息', N'交强险到期日') IS NULL
    ALTER TABLE [车辆信息] ADD [交强险到期日] nvarchar(10);
IF COL_LENGTH(N'车辆信息', N'商业险到期日') IS NULL
    ALTER TABLE [车辆信息] ADD [商业险到期日] nvarchar(10);
IF COL_LENGTH(N'车辆信息', N'年检到期日') IS NULL
    ALTER TABLE [车辆信息] ADD [年检到期日] nvarchar(10);
IF COL_LENGTH(N'车辆信息', N'保养间隔公里') IS NULL
    ALTER TABLE [车辆信息] ADD [保养间隔公里] int CHECK ([保养间隔公里] > 0);
IF COL_LENGTH(N'车辆信息', N'保养间隔月') IS NULL
    ALTER TABLE [车辆信息] ADD [保养间隔月] int CHECK ([保养间隔月] > 0);
IF COL_LENGTH(N'车辆信息', N'准驾车型') IS NULL
    ALTER TABLE [车辆信息] ADD [准驾车型] nvarchar(2) CHECK ([准驾车型] IN (N'', N'C1', N'C2'));
IF COL_LENGTH(N'客户信息', N'驾驶证号') IS NULL
    ALTER TABLE [客户信息] ADD [驾驶证号] nvarchar(100);
IF COL_LENGTH(N'客户信息', N'驾驶证准驾车型') IS NULL
    ALTER TABLE [客户信息] ADD [驾驶证准驾车型] nvarchar(20);
IF COL_LENGTH(N'客户信息', N'驾驶证有效期至') IS NULL
    ALTER TABLE [客户信息] ADD [驾驶证有效期至] nvarchar(10);
IF COL_LENGTH(N'汽车租赁信息', N'第二驾驶人ID') IS NULL
    ALTER TABLE [汽车租赁信息] ADD [第二驾驶人ID] nvarchar(2100);
IF OBJECT_ID(N'保养记录', N'U') IS NULL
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
-- A car's current odometer: the highest reading at a return, found per car.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_汽车租赁信息_车牌ID_还车里程'
               AND object_id = OBJECT_ID(N'汽车租赁信息'))
    CREATE INDEX [ix_汽车租赁信息_车牌ID_还车里程] ON [汽车租赁信息] ([车牌ID], [还车里程]);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_保养记录_车牌ID_保养日期'
               AND object_id = OBJECT_ID(N'保养记录'))
    CREATE INDEX [ix_保养记录_车牌ID_保养日期] ON [保养记录] ([车牌ID], [保养日期]);

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE [数据库版本] SET [版本] = 7 WHERE [版本] < 7;
