-- Step 5: bookings ahead ([预订信息]). Adds a table and its index; the rows stay as they are.
IF OBJECT_ID(N'预订信息', N'U') IS NULL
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
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_预订信息_车牌ID_预订状态'
               AND object_id = OBJECT_ID(N'预订信息'))
    CREATE INDEX [ix_预订信息_车牌ID_预订状态] ON [预订信息] ([车牌ID], [预订状态]);

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE [数据库版本] SET [版本] = 5 WHERE [版本] < 5;
