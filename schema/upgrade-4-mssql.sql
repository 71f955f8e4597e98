-- Step 4: the car's condition at hand-over, customers who may not rent, repair periods.
-- Adds columns only; every row stays as it is and the new columns start empty.
IF COL_LENGTH(N'车辆信息', N'维修结束日期') IS NULL
    ALTER TABLE [车辆信息] ADD [维修结束日期] nvarchar(10);
IF COL_LENGTH(N'客户信息', N'禁止租车') IS NULL
    ALTER TABLE [客户信息] ADD [禁止租车] nvarchar(20);
IF COL_LENGTH(N'客户信息', N'禁租原因') IS NULL
    ALTER TABLE [客户信息] ADD [禁租原因] nvarchar(1000);
IF COL_LENGTH(N'汽车租赁信息', N'出车里程') IS NULL
    ALTER TABLE [汽车租赁信息] ADD [出车里程] int CHECK ([出车里程] >= 0);
IF COL_LENGTH(N'汽车租赁信息', N'出车油量') IS NULL
    ALTER TABLE [汽车租赁信息] ADD [出车油量] int CHECK ([出车油量] BETWEEN 0 AND 8);
IF COL_LENGTH(N'汽车租赁信息', N'出车车况') IS NULL
    ALTER TABLE [汽车租赁信息] ADD [出车车况] nvarchar(max);
IF COL_LENGTH(N'汽车租赁信息', N'还车里程') IS NULL
    ALTER TABLE [汽车租赁信息] ADD [还车里程] int CHECK ([还车里程] >= 0);
IF COL_LENGTH(N'汽车租赁信息', N'还车油量') IS NULL
    ALTER TABLE [汽车租赁信息] ADD [还车油量] int CHECK ([还车油量] BETWEEN 0 AND 8);
IF COL_LENGTH(N'汽车租赁信息', N'还车车况') IS NULL
    ALTER TABLE [汽车租赁信息] ADD [还车车况] nvarchar(max);

-- The version this step reaches, for a run by hand; the program writes it as well.
UPDATE [数据库版本] SET [版本] = 4 WHERE [版本] < 4;
