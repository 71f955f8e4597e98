-- Step 3: the audit trail.
-- Who changed what: one row per write, written in the write's own transaction. 变更内容 holds
-- the changed fields as JSON, {"列": {"old": ..., "new": ...}}; never a password.
IF OBJECT_ID(N'操作日志', N'U') IS NULL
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
-- Each statement stands alone: the program sends them one by one.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_操作日志_时间'
               AND object_id = OBJECT_ID(N'操作日志'))
    CREATE INDEX [ix_操作日志_时间] ON [操作日志] ([时间]);

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE [数据库版本] SET [版本] = 3 WHERE [版本] < 3;
