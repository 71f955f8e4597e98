-- Car rental database, SQLite.  Loaded by the program into an empty database file.
-- STRICT tables keep text out of amount columns; date-times are text in one fixed form.

CREATE TABLE "车辆信息" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "车牌号码" TEXT,
    "车辆类型" TEXT,
    "车辆名称" TEXT,
    "车辆颜色" TEXT,
    "汽车状态" TEXT,
    "押金"     REAL,
    "日租金"   REAL,
    "周末租金" REAL,
    "周租金"   REAL,
    "月租金"   REAL,
    "超时费用" REAL,
    "车辆描述" TEXT,
    -- A car under repair: the planned last day of the repair, yyyy-MM-dd.
    "维修结束日期" TEXT CHECK ("维修结束日期" IS NULL OR "维修结束日期" = '' OR
                     coalesce(date("维修结束日期"), '') = "维修结束日期"),
    -- The car's papers, valid through the whole of their last day (yyyy-MM-dd); its service
    -- interval; the licence class it needs ("C1" manual, "C2" automatic; empty reads as C1).
    "交强险到期日" TEXT CHECK ("交强险到期日" IS NULL OR "交强险到期日" = '' OR
                     coalesce(date("交强险到期日"), '') = "交强险到期日"),
    "商业险到期日" TEXT CHECK ("商业险到期日" IS NULL OR "商业险到期日" = '' OR
                     coalesce(date("商业险到期日"), '') = "商业险到期日"),
    "年检到期日" TEXT CHECK ("年检到期日" IS NULL OR "年检到期日" = '' OR
                     coalesce(date("年检到期日"), '') = "年检到期日"),
    "保养间隔公里" INTEGER CHECK ("保养间隔公里" IS NULL OR "保养间隔公里" > 0),
    "保养间隔月"   INTEGER CHECK ("保养间隔月" IS NULL OR "保养间隔月" > 0),
    "准驾车型"     TEXT CHECK ("准驾车型" IS NULL OR "准驾车型" IN ('', 'C1', 'C2'))
) STRICT;
CREATE UNIQUE INDEX "ux_车辆信息_车牌号码" ON "车辆信息" ("车牌号码");

CREATE TABLE "管理员信息" (
    "ID"   INTEGER PRIMARY KEY AUTOINCREMENT,
    "名称" TEXT,
    "密码" TEXT,
    "角色" TEXT NOT NULL DEFAULT '店员' CHECK ("角色" IN ('店长', '店员'))
) STRICT;

CREATE TABLE "会员类型信息" (
    "ID"           INTEGER PRIMARY KEY AUTOINCREMENT,
    "会员类型名称" TEXT,
    "打折率"       REAL
) STRICT;

CREATE TABLE "客户信息" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "客户名称" TEXT,
    "性别"     TEXT,
    "年龄"     TEXT,
    "身份证号" TEXT,
    "电话"     TEXT,
    "工作单位" TEXT,
    "地址"     TEXT,
    "邮编"     TEXT,
    "EMAIL"    TEXT,
    "会员类型" TEXT,
    -- "是": the customer may not rent; the reason is shown to the clerk who tries.
    "禁止租车" TEXT,
    "禁租原因" TEXT,
    -- The driving licence: number, class (A1 … C2), last valid day (yyyy-MM-dd).
    "驾驶证号"       TEXT,
    "驾驶证准驾车型" TEXT,
    "驾驶证有效期至" TEXT CHECK ("驾驶证有效期至" IS NULL OR "驾驶证有效期至" = '' OR
                     coalesce(date("驾驶证有效期至"), '') = "驾驶证有效期至")
) STRICT;
-- The customer's display text is the join key of contracts; index the expression the view uses.
CREATE INDEX "ix_客户信息_显示" ON "客户信息" (("客户名称" || ' ' || "身份证号"));

CREATE TABLE "汽车租赁信息" (
    "ID"           INTEGER PRIMARY KEY AUTOINCREMENT,
    "合同编号"     TEXT,
    "车牌ID"       TEXT,
    "客户ID"       TEXT,
    "租赁模式"     TEXT,
    "租车时间"     TEXT CHECK ("租车时间" IS NULL OR "租车时间" GLOB
                     '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "还车时间"     TEXT CHECK ("还车时间" IS NULL OR "还车时间" GLOB
                     '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "证件是否齐全" TEXT,
    "租车费用"     REAL,
    "合同状态"     TEXT,
    "归还日期"     TEXT CHECK ("归还日期" IS NULL OR "归还日期" GLOB
                     '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "加油费"       REAL,
    "罚单"         REAL,
    "维修费用"     REAL,
    "超时时间"     REAL,
    "其它费用"     REAL,
    "备注"         TEXT,
    "实收押金费用" REAL,
    "实际租车费用" REAL,
    -- The car as it left and came back: odometer in km, fuel in eighths of a tank, damage.
    "出车里程"     INTEGER CHECK ("出车里程" IS NULL OR "出车里程" >= 0),
    "出车油量"     INTEGER CHECK ("出车油量" IS NULL OR "出车油量" BETWEEN 0 AND 8),
    "出车车况"     TEXT,
    "还车里程"     INTEGER CHECK ("还车里程" IS NULL OR "还车里程" >= 0),
    "还车油量"     INTEGER CHECK ("还车油量" IS NULL OR "还车油量" BETWEEN 0 AND 8),
    "还车车况"     TEXT,
    -- A second driver: the customer's display text, as 客户ID holds it.
    "第二驾驶人ID" TEXT
) STRICT;
CREATE INDEX "ix_汽车租赁信息_合同状态" ON "汽车租赁信息" ("合同状态");
-- One car can never hold two open contracts, whoever writes to the database.
CREATE UNIQUE INDEX "ux_汽车租赁信息_出租车辆" ON "汽车租赁信息" ("车牌ID") WHERE "合同状态" = '出租';
-- The home screen "今日业务": open contracts by planned return, returns by day with their
-- charge, rentals by day.
CREATE INDEX "ix_汽车租赁信息_合同状态_还车时间" ON "汽车租赁信息" ("合同状态", "还车时间");
CREATE INDEX "ix_汽车租赁信息_合同状态_归还日期" ON "汽车租赁信息" ("合同状态", "归还日期", "实际租车费用");
CREATE INDEX "ix_汽车租赁信息_租车时间" ON "汽车租赁信息" ("租车时间");
-- A car's current odometer: the highest reading at a return, found per car.
CREATE INDEX "ix_汽车租赁信息_车牌ID_还车里程" ON "汽车租赁信息" ("车牌ID", "还车里程");

CREATE TABLE "预订信息" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "车牌ID"   TEXT NOT NULL,
    "客户ID"   TEXT,
    "租赁模式" TEXT,
    "租车时间" TEXT NOT NULL CHECK ("租车时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "还车时间" TEXT NOT NULL CHECK ("还车时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "预订状态" TEXT NOT NULL,
    "经办人"   TEXT,
    "登记时间" TEXT CHECK ("登记时间" IS NULL OR "登记时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    CHECK ("还车时间" > "租车时间")
) STRICT;
-- A car's open bookings, read by every booking and rent-out of that car.
CREATE INDEX "ix_预订信息_车牌ID_预订状态" ON "预订信息" ("车牌ID", "预订状态");

-- A car's services: the odometer and day of each, for the next one's due date and reading.
CREATE TABLE "保养记录" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "车牌ID"   TEXT NOT NULL,
    "保养日期" TEXT NOT NULL CHECK (coalesce(date("保养日期"), '') = "保养日期"),
    "保养里程" INTEGER CHECK ("保养里程" IS NULL OR "保养里程" >= 0),
    "保养项目" TEXT,
    "保养费用" REAL CHECK ("保养费用" IS NULL OR "保养费用" >= 0),
    "经办人"   TEXT,
    "登记时间" TEXT CHECK ("登记时间" IS NULL OR "登记时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')
) STRICT;
CREATE INDEX "ix_保养记录_车牌ID_保养日期" ON "保养记录" ("车牌ID", "保养日期");

CREATE TABLE "违章记录" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "车牌ID"   TEXT NOT NULL,
    "违章时间" TEXT NOT NULL CHECK ("违章时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "违章地点" TEXT,
    "违章行为" TEXT,
    "罚款金额" REAL CHECK ("罚款金额" IS NULL OR "罚款金额" >= 0),
    "扣分"     INTEGER CHECK ("扣分" IS NULL OR "扣分" >= 0),
    "处理状态" TEXT NOT NULL CHECK ("处理状态" IN ('待处理', '已转客户', '客户已处理', '本店处理')),
    "合同ID"   INTEGER,
    "登记时间" TEXT CHECK ("登记时间" IS NULL OR "登记时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "经办人"   TEXT
) STRICT;
CREATE INDEX "ix_违章记录_合同ID" ON "违章记录" ("合同ID");
CREATE INDEX "ix_违章记录_违章时间" ON "违章记录" ("违章时间");
-- Every payment across the desk, in whole cents: into the till positive, out of it negative.
CREATE TABLE "收付款记录" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "合同ID"   INTEGER NOT NULL,
    "时间"     TEXT NOT NULL CHECK ("时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "类型"     TEXT NOT NULL CHECK ("类型" IN ('押金', '补交', '退款', '违章押金留存', '违章押金退还', '违章罚款')),
    "金额"     INTEGER NOT NULL,
    "支付方式" TEXT NOT NULL CHECK ("支付方式" IN ('现金', '微信', '支付宝', '银行卡', '其他')),
    "经办人"   TEXT
) STRICT;
CREATE INDEX "ix_收付款记录_合同ID" ON "收付款记录" ("合同ID");
CREATE INDEX "ix_收付款记录_时间" ON "收付款记录" ("时间", "经办人");
-- The violation deposit kept back at a return, one per contract, until it is released.
CREATE TABLE "违章押金" (
    "ID"         INTEGER PRIMARY KEY AUTOINCREMENT,
    "合同ID"     INTEGER NOT NULL UNIQUE,
    "留存金额"   INTEGER NOT NULL CHECK ("留存金额" > 0),
    "留存时间"   TEXT NOT NULL CHECK ("留存时间" GLOB
                   '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "到期日期"   TEXT NOT NULL CHECK ("到期日期" GLOB
                   '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "状态"       TEXT NOT NULL CHECK ("状态" IN ('留存', '已退还')),
    "扣除罚款"   INTEGER CHECK ("扣除罚款" IS NULL OR "扣除罚款" >= 0),
    "退还时间"   TEXT CHECK ("退还时间" IS NULL OR "退还时间" GLOB
                   '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "经办人"     TEXT,
    "退还经办人" TEXT
) STRICT;
CREATE INDEX "ix_违章押金_状态_到期日期" ON "违章押金" ("状态", "到期日期");
-- A violation's rental: the car's contract that began last before it.
CREATE INDEX "ix_汽车租赁信息_车牌ID_租车时间" ON "汽车租赁信息" ("车牌ID", "租车时间");

CREATE TABLE "租赁模式" (
    "租赁模式" TEXT
) STRICT;
INSERT INTO "租赁模式" ("租赁模式") VALUES ('日租'), ('周租'), ('月租');

-- Only a lookup combo placed without a query of its own reads this.
CREATE TABLE "DataString" (
    "别名" TEXT
) STRICT;

-- The version of this structure; the program upgrades an older database step by step.
CREATE TABLE "数据库版本" (
    "版本" INTEGER NOT NULL
) STRICT;
INSERT INTO "数据库版本" ("版本") VALUES (10);

CREATE VIEW "viw客户信息" AS
SELECT c."ID",
       c."客户名称" || ' ' || c."身份证号" AS "客户信息",
       c."客户名称",
       c."身份证号",
       c."电话",
       c."会员类型",
       m."打折率"
FROM "客户信息" c
LEFT JOIN "会员类型信息" m ON m."会员类型名称" = c."会员类型";

CREATE VIEW "vFind" AS
SELECT r."ID",
       r."合同编号",
       r."合同状态",
       r."车牌ID",
       v."车辆名称",
       v."车辆类型",
       v."车辆颜色",
       r."客户ID",
       c."客户名称",
       c."电话",
       c."会员类型",
       r."租赁模式",
       r."租车时间",
       r."还车时间",
       r."归还日期",
       r."租车费用",
       r."实收押金费用",
       r."实际租车费用"
FROM "汽车租赁信息" r
LEFT JOIN "车辆信息" v ON v."车牌号码" = r."车牌ID"
-- The unary "+" drops the column's TEXT affinity from the comparison; with it SQLite would not
-- use the expression index and would scan every customer for every contract.
LEFT JOIN "客户信息" c ON (c."客户名称" || ' ' || c."身份证号") = +r."客户ID";

-- Who changed what: one row per write, written in the write's own transaction. 变更内容 holds
-- the changed fields as JSON, {"列": {"old": ..., "new": ...}}; never a password.
CREATE TABLE "操作日志" (
    "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
    "时间"     TEXT CHECK ("时间" IS NULL OR "时间" GLOB
                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    "管理员"   TEXT,
    "柜台"     TEXT,
    "操作"     TEXT,
    "数据表"   TEXT,
    "记录ID"   INTEGER,
    "变更内容" TEXT
) STRICT;
CREATE INDEX "ix_操作日志_时间" ON "操作日志" ("时间");
CREATE INDEX "ix_操作日志_数据表_记录ID" ON "操作日志" ("数据表", "记录ID");
