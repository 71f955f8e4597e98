#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

#include "support/TestDatabase.h"

// A shop at 2026-03-18 15:30 (the clock of the home screen tests), its figures worked out by hand:
//   cars        京A00001..04 使用中, 京A00005..06 正常, 京A00007 维修
//   open        A 京A00001 due 03-18 23:59 (today, not late)      deposit 2500.00
//               B 京A00002 due 03-19 00:00 (tomorrow)             deposit 3000.10
//               C 京A00003 due 03-18 15:29 (1 minute late: 1 h)   deposit 1999.99, 18.00/h
//               D 京A00004 due 03-16 10:00 (53 h 30 min: 54 h)    deposit 4000.00, 30.00/h
//               H 京A09999 due 03-17 15:30 (24 h exactly), a car and customer no longer on file,
//                 deposit 100.00
//   returned    E due 03-16 09:00, back 11:20 (late), 263.33; E2 0.10 and E3 0.20 the same day;
//               F back 03-18 09:00, 1000.05, picked up 02-17 08:00 (the chart's first day);
//               G picked up 02-16 23:59:59 (a second before it), back 02-17 10:00, 50.00
// Deposits held 11600.09; rentals per day 02-17:1 03-14:1 03-15:1 03-16:1 03-17:2 03-18:1;
// revenue 02-17:50.00 03-16:263.63 03-18:1000.05.
struct DeskFixture {
    std::unique_ptr<TestDatabase> db = std::make_unique<TestDatabase>();
    qint64 a = 0, b = 0, c = 0, d = 0, h = 0;

    static QDateTime at(int month, int day, int hour, int minute, int second = 0) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
    }
    static QDateTime now() { return at(3, 18, 15, 30); }

    DeskFixture() {
        addCar("京A00001", "帕萨特", 20, "使用中");
        addCar("京A00002", "雅阁", 25.5, "使用中");
        addCar("京A00003", "卡罗拉", 18, "使用中");
        addCar("京A00004", "凯美瑞", 30, "使用中");
        addCar("京A00005", "捷达", 20, "正常");
        addCar("京A00006", "宝来", 20, "正常");
        addCar("京A00007", "速腾", 20, "维修");
        db->addMemberType(QStringLiteral("普通会员"), 1.0);
        db->addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                        QStringLiteral("普通会员"));
        db->addCustomer(QStringLiteral("李四"), QStringLiteral("110101198502023456"),
                        QStringLiteral("普通会员"));
        db->exec(QStringLiteral("update {客户信息} set {电话} = ? where {客户名称} = ?"),
                 {QStringLiteral("13912345678"), QStringLiteral("李四")});
        const QString zhang = QStringLiteral("张三 110101199001011234");
        const QString li = QStringLiteral("李四 110101198502023456");

        a = open("A", "京A00001", zhang, at(3, 18, 9, 0), at(3, 18, 23, 59), 2500.00);
        b = open("B", "京A00002", zhang, at(3, 17, 10, 0), at(3, 19, 0, 0), 3000.10);
        c = open("C", "京A00003", zhang, at(3, 17, 15, 29), at(3, 18, 15, 29), 1999.99);
        d = open("D", "京A00004", li, at(3, 14, 10, 0), at(3, 16, 10, 0), 4000.00);
        h = open("H", "京A09999", QStringLiteral("王五 110101197003034567"), at(3, 16, 15, 30),
                 at(3, 17, 15, 30), 100.00);
        returned("E", li, at(3, 15, 9, 0), at(3, 16, 9, 0), at(3, 16, 11, 20), 263.33);
        returned("E2", li, at(1, 5, 9, 0), at(1, 6, 9, 0), at(3, 16, 12, 0), 0.10);
        returned("E3", li, at(1, 5, 9, 0), at(1, 6, 9, 0), at(3, 16, 13, 0), 0.20);
        returned("F", zhang, at(2, 17, 8, 0), at(3, 17, 8, 0), at(3, 18, 9, 0), 1000.05);
        returned("G", zhang, at(2, 16, 23, 59, 59), at(2, 17, 23, 59), at(2, 17, 10, 0), 50.00);
    }

    void addCar(const char* plate, const char* name, double overtime, const char* status) {
        const qint64 id = db->addCar(QString::fromUtf8(plate), 2000, 200, 300, 1200, 4500, overtime,
                                     QString::fromUtf8(status));
        db->exec(QStringLiteral("update {车辆信息} set {车辆名称} = ? where {ID} = ?"),
                 {QString::fromUtf8(name), id});
    }

    qint64 open(const char* number, const char* plate, const QString& customer,
                const QDateTime& pickUp, const QDateTime& due, double deposit) {
        return db->insert(QStringLiteral("汽车租赁信息"),
                          {{QStringLiteral("合同编号"), QString::fromUtf8(number)},
                           {QStringLiteral("车牌ID"), QString::fromUtf8(plate)},
                           {QStringLiteral("客户ID"), customer},
                           {QStringLiteral("租赁模式"), QStringLiteral("日租")},
                           {QStringLiteral("租车时间"), pickUp},
                           {QStringLiteral("还车时间"), due},
                           {QStringLiteral("租车费用"), 200.0},
                           {QStringLiteral("合同状态"), QStringLiteral("出租")},
                           {QStringLiteral("实收押金费用"), deposit}});
    }

    qint64 returned(const char* number, const QString& customer, const QDateTime& pickUp,
                    const QDateTime& due, const QDateTime& back, double charge) {
        return db->insert(QStringLiteral("汽车租赁信息"),
                          {{QStringLiteral("合同编号"), QString::fromUtf8(number)},
                           {QStringLiteral("车牌ID"), QStringLiteral("京A00005")},
                           {QStringLiteral("客户ID"), customer},
                           {QStringLiteral("租赁模式"), QStringLiteral("日租")},
                           {QStringLiteral("租车时间"), pickUp},
                           {QStringLiteral("还车时间"), due},
                           {QStringLiteral("租车费用"), 200.0},
                           {QStringLiteral("合同状态"), QStringLiteral("归还")},
                           {QStringLiteral("归还日期"), back},
                           {QStringLiteral("实收押金费用"), 2200.0},
                           {QStringLiteral("实际租车费用"), charge}});
    }
};
