-- Step 10: the contracts by state, an index a new database has from its first day and a shop's
-- database brought up from its old installation lacked. Adds an index only; the rows stay as
-- they are. (The customers' display text stays unindexed here, as in a new database: SQL Server
-- indexes an expression only as a computed column.)
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_汽车租赁信息_合同状态'
               AND object_id = OBJECT_ID(N'汽车租赁信息'))
    CREATE INDEX [ix_汽车租赁信息_合同状态] ON [汽车租赁信息] ([合同状态]);

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE [数据库版本] SET [版本] = 10 WHERE [版本] < 10;
