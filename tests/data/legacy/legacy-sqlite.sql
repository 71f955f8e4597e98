-- A shop's database as its old installation left it: no version table, no unique index, sizes
-- of its own, views worded its own way, passwords in clear, and one car that a crash left
-- "正常" while its contract is still "出租".
CREATE TABLE 车辆信息 (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    车牌号码 varchar(20), 车辆类型 varchar(20), 车辆名称 varchar(50), 车辆颜色 varchar(10),
    汽车状态 varchar(10), 押金 float, 日租金 float, 周末租金 float, 周租金 float, 月租金 float,
    超时费用 float, 车辆描述 varchar(200));
CREATE TABLE 管理员信息 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 名称 varchar(50), 密码 varchar(50));
CREATE TABLE 会员类型信息 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 会员类型名称 varchar(20), 打折率 float);
CREATE TABLE 客户信息 (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    客户名称 varchar(20), 性别 varchar(2), 年龄 varchar(3), 身份证号 varchar(18), 电话 varchar(20),
    工作单位 varchar(50), 地址 varchar(100), 邮编 varchar(6), EMAIL varchar(50), 会员类型 varchar(20));
CREATE TABLE 汽车租赁信息 (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    合同编号 varchar(20), 车牌ID varchar(20), 客户ID varchar(60), 租赁模式 varchar(10),
    租车时间 datetime, 还车时间 datetime, 证件是否齐全 varchar(2), 租车费用 float, 合同状态 varchar(10),
    归还日期 datetime, 加油费 float, 罚单 float, 维修费用 float, 超时时间 float, 其它费用 float,
    备注 varchar(200), 实收押金费用 float, 实际租车费用 float);
CREATE TABLE 租赁模式 (租赁模式 varchar(10));

CREATE VIEW viw客户信息 AS
SELECT c.ID, c.客户名称 || '(' || c.身份证号 || ')' AS 客户信息, c.会员类型, m.打折率
FROM 客户信息 c LEFT JOIN 会员类型信息 m ON m.会员类型名称 = c.会员类型;
CREATE VIEW vFind AS
SELECT r.ID, r.合同编号, r.车牌ID, r.客户ID, r.合同状态, v.车辆名称 AS 车型
FROM 汽车租赁信息 r LEFT JOIN 车辆信息 v ON v.车牌号码 = r.车牌ID;

INSERT INTO 租赁模式 VALUES ('日租');
INSERT INTO 租赁模式 VALUES ('周租');
INSERT INTO 租赁模式 VALUES ('月租');
INSERT INTO 管理员信息 (名称, 密码) VALUES ('admin', '123456');
INSERT INTO 管理员信息 (名称, 密码) VALUES ('张三', 'zs2008');
INSERT INTO 会员类型信息 (会员类型名称, 打折率) VALUES ('普通', 1);
INSERT INTO 会员类型信息 (会员类型名称, 打折率) VALUES ('金卡', 0.8);
INSERT INTO 客户信息 (客户名称, 性别, 年龄, 身份证号, 电话, 工作单位, 地址, 邮编, EMAIL, 会员类型)
VALUES ('李四', '男', '35', '110101198001010011', '13800000001', '青桐商贸', '青桐路1号', '100000', 'ls@example.com', '金卡');
INSERT INTO 客户信息 (客户名称, 性别, 年龄, 身份证号, 电话, 工作单位, 地址, 邮编, EMAIL, 会员类型)
VALUES ('王五', '女', '', '110101199002020022', '13800000002', '', '', '', '', '普通');
INSERT INTO 车辆信息 (车牌号码, 车辆类型, 车辆名称, 车辆颜色, 汽车状态, 押金, 日租金, 周末租金, 周租金, 月租金, 超时费用, 车辆描述)
VALUES ('京A10001', '轿车', '捷达', '白', '正常', 2000, 200, 300, 1200, 4500, 20, '');
INSERT INTO 车辆信息 (车牌号码, 车辆类型, 车辆名称, 车辆颜色, 汽车状态, 押金, 日租金, 周末租金, 周租金, 月租金, 超时费用, 车辆描述)
VALUES ('京A10002', '轿车', '桑塔纳', '黑', '使用中', 2500, 220, 320, 1300, 4800, 25, '天窗');
INSERT INTO 车辆信息 (车牌号码, 车辆类型, 车辆名称, 车辆颜色, 汽车状态, 押金, 日租金, 周末租金, 周租金, 月租金, 超时费用, 车辆描述)
VALUES ('京A10003', '面包车', '金杯', '银', '正常', 3000, 260, 360, 1500, 5200, 30, NULL);
INSERT INTO 汽车租赁信息 (合同编号, 车牌ID, 客户ID, 租赁模式, 租车时间, 还车时间, 证件是否齐全, 租车费用, 合同状态, 归还日期, 加油费, 罚单, 维修费用, 超时时间, 其它费用, 备注, 实收押金费用, 实际租车费用)
VALUES ('20080301101500', '京A10001', '李四(110101198001010011)', '日租', '2008-03-01 10:15:00', '2008-03-03 10:15:00', '是', 320, '归还', '2008-03-03 09:00:00', 50, 0, 0, 0, 0, '', 2320, 370);
INSERT INTO 汽车租赁信息 (合同编号, 车牌ID, 客户ID, 租赁模式, 租车时间, 还车时间, 证件是否齐全, 租车费用, 合同状态, 归还日期, 加油费, 罚单, 维修费用, 超时时间, 其它费用, 备注, 实收押金费用, 实际租车费用)
VALUES ('20080305080000', '京A10002', '王五(110101199002020022)', '周租', '2008-03-05 08:00:00', '2008-03-12 08:00:00', '是', 1300, '出租', NULL, NULL, NULL, NULL, NULL, NULL, '', 3800, NULL);
INSERT INTO 汽车租赁信息 (合同编号, 车牌ID, 客户ID, 租赁模式, 租车时间, 还车时间, 证件是否齐全, 租车费用, 合同状态, 归还日期, 加油费, 罚单, 维修费用, 超时时间, 其它费用, 备注, 实收押金费用, 实际租车费用)
VALUES ('20080306093000', '京A10003', '李四(110101198001010011)', '日租', '2008-03-06 09:30:00', '2008-03-07 09:30:00', '否', 208, '出租', NULL, NULL, NULL, NULL, NULL, NULL, '押身份证', 3208, NULL);
