#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

#include "support/TestDatabase.h"

// A shop on 2026-03-20 12:00, reported over March, its figures worked out by hand.
//   cars      京B00001 帕萨特 20.00/h, 京B00002 雅阁 25.50/h, 京B00003 速腾 10.00/h 维修 to 03-22,
//             京B00004 捷达 (never out), 京B00005 宝来 18.00/h
//   returned  R0 京B00001 张三 02-27 10:00 → 03-01 00:00:00  500.00, fuel 20.00
//             R1 京B00001 张三 03-10 08:00 → 03-10 23:59:59  300.10, 2 h over, fine 10.00,
//                other 0.10                                        (clerk 王店员, as R0)
//             R2 京B00002 李四 03-10 09:00 → 03-11 00:00:00  263.33, 1 h over, repair 7.83
//                                                                   (clerk 赵店长)
//             R3 京B00001 李四 03-31 20:00 → 04-01 00:00:00  100.00 (April's)
//             R4 京B00002 张三 02-20 08:00 → 02-28 23:59:59  999.99 (February's)
//             R5 京B00003 李四 03-02 10:00 → 03-03 10:00      200.00 (no trail row)
//   open      O1 京B00002 李四 03-15 12:00, due 03-18 12:00, deposit 3000.10 (48 h late)
//             O2 京B00001 张三 03-20 08:00, due 04-02 08:00, deposit 1999.99
//             O3 京B00005 王五 03-19 10:00, due 03-20 11:59, deposit 500.00 (1 minute: 1 h late)
// March's revenue 1263.43 of 4 contracts: rent 1160.00, overtime 65.50, other 37.93.
// Hours out in March: 京B00001 0 + 15:59:59 + 4 + 280, 京B00002 15 + 120 (O1 to now),
// 京B00003 24 of 672 (3 repair days), 京B00004 0, 京B00005 26.
struct ReportsFixture {
    std::unique_ptr<TestDatabase> db = std::make_unique<TestDatabase>();
    qint64 r0 = 0, r1 = 0, r2 = 0, r4 = 0, r5 = 0;

    static QDateTime at(int month, int day, int hour, int minute = 0, int second = 0) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
    }
    static QDateTime now() { return at(3, 20, 12); }

    ReportsFixture() {
        addCar("京B00001", "帕萨特", 20, "正常");
        addCar("京B00002", "雅阁", 25.5, "使用中");
        const qint64 inRepair = addCar("京B00003", "速腾", 10, "维修");
        db->exec(QStringLiteral("update {车辆信息} set {维修结束日期} = ? where {ID} = ?"),
                 {QStringLiteral("2026-03-22"), inRepair});
        addCar("京B00004", "捷达", 30, "正常");
        addCar("京B00005", "宝来", 18, "使用中");
        db->addMemberType(QStringLiteral("普通会员"), 1.0);
        db->addMemberType(QStringLiteral("金卡会员"), 0.8);
        db->addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                        QStringLiteral("普通会员"));
        db->addCustomer(QStringLiteral("李四"), QStringLiteral("110101198502023456"),
                        QStringLiteral("金卡会员"));

        r0 = returned("R0", "京B00001", zhang(), at(2, 27, 10), at(3, 1, 0), 500.00,
                      {{QStringLiteral("加油费"), 20.00}});
        r1 = returned("R1", "京B00001", zhang(), at(3, 10, 8), at(3, 10, 23, 59, 59), 300.10,
                      {{QStringLiteral("超时时间"), 2.0},
                       {QStringLiteral("罚单"), 10.00},
                       {QStringLiteral("其它费用"), 0.10}});
        r2 = returned("R2", "京B00002", li(), at(3, 10, 9), at(3, 11, 0), 263.33,
                      {{QStringLiteral("超时时间"), 1.0}, {QStringLiteral("维修费用"), 7.83}});
        returned("R3", "京B00001", li(), at(3, 31, 20), at(4, 1, 0), 100.00, {});
        r4 = returned("R4", "京B00002", zhang(), at(2, 20, 8), at(2, 28, 23, 59, 59), 999.99, {});
        r5 = returned("R5", "京B00003", li(), at(3, 2, 10), at(3, 3, 10), 200.00, {});
        open("O1", "京B00002", li(), at(3, 15, 12), at(3, 18, 12), 3000.10);
        open("O2", "京B00001", zhang(), at(3, 20, 8), at(4, 2, 8), 1999.99);
        open("O3", "京B00005", QStringLiteral("王五 110101197003034567"), at(3, 19, 10),
             at(3, 20, 11, 59), 500.00);
        tookBack(r0, "王店员");
        tookBack(r1, "王店员");
        tookBack(r2, "赵店长");
    }

    static QString zhang() { return QStringLiteral("张三 110101199001011234"); }
    static QString li() { return QStringLiteral("李四 110101198502023456"); }

    qint64 addCar(const char* plate, const char* name, double overtime, const char* status) {
        const qint64 id = db->addCar(QString::fromUtf8(plate), 2000, 200, 300, 1200, 4500, overtime,
                                     QString::fromUtf8(status));
        db->exec(QStringLiteral("update {车辆信息} set {车辆名称} = ? where {ID} = ?"),
                 {QString::fromUtf8(name), id});
        return id;
    }

    qint64 contract(const char* number, const char* plate, const QString& customer,
                    const QDateTime& pickUp, QVariantMap columns) {
        columns.insert({{QStringLiteral("合同编号"), QString::fromUtf8(number)},
                        {QStringLiteral("车牌ID"), QString::fromUtf8(plate)},
                        {QStringLiteral("客户ID"), customer},
                        {QStringLiteral("租赁模式"), QStringLiteral("日租")},
                        {QStringLiteral("租车时间"), pickUp},
                        {QStringLiteral("租车费用"), 200.0}});
        return db->insert(QStringLiteral("汽车租赁信息"), columns);
    }

    qint64 open(const char* number, const char* plate, const QString& customer,
                const QDateTime& pickUp, const QDateTime& due, double deposit) {
        return contract(number, plate, customer, pickUp,
                        {{QStringLiteral("还车时间"), due},
                         {QStringLiteral("合同状态"), QStringLiteral("出租")},
                         {QStringLiteral("实收押金费用"), deposit}});
    }

    qint64 returned(const char* number, const char* plate, const QString& customer,
                    const QDateTime& pickUp, const QDateTime& back, double charge,
                    QVariantMap extras) {
        extras.insert({{QStringLiteral("还车时间"), back},
                       {QStringLiteral("合同状态"), QStringLiteral("归还")},
                       {QStringLiteral("归还日期"), back},
                       {QStringLiteral("实收押金费用"), 2000.0},
                       {QStringLiteral("实际租车费用"), charge}});
        return contract(number, plate, customer, pickUp, extras);
    }

    // A violation deposit of a returned contract, kept back at its return or released since.
    void held(qint64 contractId, qint64 cents, const QDateTime& kept, const QDate& due,
              bool released = false) {
        db->insert(QStringLiteral("违章押金"),
                   {{QStringLiteral("合同ID"), contractId},
                    {QStringLiteral("留存金额"), cents},
                    {QStringLiteral("留存时间"), kept},
                    {QStringLiteral("到期日期"), QDateTime(due, QTime(0, 0))},
                    {QStringLiteral("状态"),
                     released ? QStringLiteral("已退还") : QStringLiteral("留存")}});
    }

    // A ledger row of a contract: a fine taken at a hold's release is 违章罚款.
    void paid(qint64 contractId, const QDateTime& at, const char* type, qint64 cents,
              const char* clerk) {
        db->insert(QStringLiteral("收付款记录"),
                   {{QStringLiteral("合同ID"), contractId},
                    {QStringLiteral("时间"), at},
                    {QStringLiteral("类型"), QString::fromUtf8(type)},
                    {QStringLiteral("金额"), cents},
                    {QStringLiteral("支付方式"), QStringLiteral("现金")},
                    {QStringLiteral("经办人"), QString::fromUtf8(clerk)}});
    }

    void tookBack(qint64 contractId, const char* clerk) {
        db->insert(QStringLiteral("操作日志"),
                   {{QStringLiteral("时间"), now()},
                    {QStringLiteral("管理员"), QString::fromUtf8(clerk)},
                    {QStringLiteral("操作"), QStringLiteral("还车")},
                    {QStringLiteral("数据表"), QStringLiteral("汽车租赁信息")},
                    {QStringLiteral("记录ID"), contractId}});
    }
};
