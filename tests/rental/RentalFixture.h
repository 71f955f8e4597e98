#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

#include "data/Database.h"
#include "rental/RentalService.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

// The shop of the rental tests: car 京A10001 (deposit 2000, 日租金 200, 周末租金 300, 20 per
// overtime hour), a second free car, and customer 张三 whose member type 金卡 pays 90 %.
struct RentalFixture {
    static inline const QString kPlate = QStringLiteral("京A10001");
    static inline const QString kOtherPlate = QStringLiteral("京A10002");

    std::unique_ptr<TestDatabase> db = std::make_unique<TestDatabase>();
    QString customer;

    RentalFixture() {
        db->addCar(kPlate);
        db->addCar(kOtherPlate, 500);
        db->addMemberType(QStringLiteral("金卡"), 0.9);
        db->addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                        QStringLiteral("金卡"));
        customer = db->customerText(QStringLiteral("张三"), QStringLiteral("110101199001011234"));
    }

    // 2024-06-07 is a Friday, 2024-06-10 the Monday after.
    static QDateTime friday() { return QDateTime(QDate(2024, 6, 7), QTime(10, 0)); }
    static QDateTime monday() { return QDateTime(QDate(2024, 6, 10), QTime(10, 0)); }
    // "Now" for the bookings of the tests, which book that weekend and the weeks around it.
    static QDateTime weekBefore() { return friday().addDays(-7); }

    // The Friday-to-Monday daily rental, as rented out at a desk.
    qint64 rentOut(const QString& plate = kPlate, double deposit = 2720, Database* desk = nullptr) {
        qint64 id = -1;
        RentalService(desk ? *desk : db->db())
            .rentOut(testsupport::kManager, weekendRental(plate, deposit), &id);
        return id;
    }

    // That rental's contract, as the rental editor hands it over.
    RentalContract weekendRental(const QString& plate = kPlate, double deposit = 2720) const {
        RentalContract c;
        c.contractNo = QStringLiteral("2024060710000067");
        c.plate = plate;
        c.customer = customer;
        c.mode = QStringLiteral("日租");
        c.pickUp = friday();
        c.plannedReturn = monday();
        c.documents = QStringLiteral("是");
        c.fee = testsupport::yuan(720);
        c.depositCollected = testsupport::yuan(deposit);
        c.paymentMethod = QStringLiteral("现金");
        return c;
    }

    QString carStatus(const QString& plate) {
        return db
            ->scalar(QStringLiteral("select {汽车状态} from {车辆信息} where {车牌号码} = ?"),
                     {plate})
            .toString();
    }
    QVariant contractValue(qint64 id, const QString& column) {
        return db->scalar(
            QStringLiteral("select {%1} from {汽车租赁信息} where {ID} = ?").arg(column), {id});
    }
    qint64 contractCount() {
        return db->scalar(QStringLiteral("select count(*) from {汽车租赁信息}")).toLongLong();
    }
};
