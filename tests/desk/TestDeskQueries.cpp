#include <QtTest>

#include "data/Database.h"
#include "data/SchemaCheck.h"
#include "desk/DeskFixture.h"
#include "desk/DeskQueries.h"
#include "rental/Money.h"
#include "support/VerifyResult.h"

namespace {

QList<qint64> idsOf(const QList<DeskContract>& contracts) {
    QList<qint64> ids;
    for (const DeskContract& c : contracts) ids << c.id;
    return ids;
}

const DeskContract* find(const QList<DeskContract>& contracts, qint64 id) {
    for (const DeskContract& c : contracts)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

class TestDeskQueries : public QObject {
    Q_OBJECT

private slots:
    void hoursLateCountEveryBegunHour_data() {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<qint64>("hours");
        const QDateTime now = DeskFixture::now();
        QTest::newRow("due now") << now << qint64(0);
        QTest::newRow("due later") << now.addSecs(60) << qint64(0);
        QTest::newRow("one second late") << now.addSecs(-1) << qint64(1);
        QTest::newRow("one minute late") << now.addSecs(-60) << qint64(1);
        QTest::newRow("exactly one hour") << now.addSecs(-3600) << qint64(1);
        QTest::newRow("one hour and a second") << now.addSecs(-3601) << qint64(2);
        QTest::newRow("exactly a day") << now.addDays(-1) << qint64(24);
        QTest::newRow("no planned return") << QDateTime() << qint64(0);
    }
    void hoursLateCountEveryBegunHour() {
        QFETCH(QDateTime, due);
        QFETCH(qint64, hours);
        QCOMPARE(desk::hoursLate(due, DeskFixture::now()), hours);
    }

    void moneyInWholeCents_data() {
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole rate") << qint64(54) << 30.0 << qint64(162000) << "1620.00";
        QTest::newRow("rate with cents") << qint64(3) << 25.5 << qint64(7650) << "76.50";
        QTest::newRow("rate not exact in binary") << qint64(7) << 0.29 << qint64(203) << "2.03";
        // A rate stored beyond the cent is multiplied first and the charge rounded once.
        QTest::newRow("sub-cent rate") << qint64(2) << 0.125 << qint64(25) << "0.25";
        QTest::newRow("12.345 for 4 hours") << qint64(4) << 12.345 << qint64(4938) << "49.38";
        QTest::newRow("not late") << qint64(0) << 30.0 << qint64(0) << "0.00";
    }
    void moneyInWholeCents() {
        QFETCH(qint64, hours);
        QFETCH(double, rate);
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(desk::overtimeCharge(hours, StoredAmount::fromNumber(rate)).cents(), cents);
        QCOMPARE(Money::fromCents(cents).fixedText(), text);
        QCOMPARE(Money::fromCents(-cents).fixedText(), cents ? QLatin1Char('-') + text : text);
    }

    void figuresOfTheHandWorkedShop() {
        DeskFixture shop;
        const Result<DeskFigures> loaded = DeskQueries(shop.db->db()).load(DeskFixture::now());
        QVERIFY_RESULT(loaded);
        const DeskFigures& f = *loaded;

        QCOMPARE(f.cars.available, 2);
        QCOMPARE(f.cars.inUse, 4);
        QCOMPARE(f.cars.repair, 1);
        QCOMPARE(f.deposit.cents(), qint64(1160009));

        // Today's list holds the 23:59 contract and the one a minute late, not tomorrow's 00:00.
        QCOMPARE(idsOf(f.dueToday), (QList<qint64>{shop.c, shop.a}));
        QVERIFY(f.dueToday[0].overdue);
        QVERIFY(!f.dueToday[1].overdue);
        QCOMPARE(f.dueToday[1].hoursLate, qint64(0));
        QVERIFY(!f.dueToday[1].overtime);

        QCOMPARE(idsOf(f.overdue), (QList<qint64>{shop.d, shop.h, shop.c}));
        const DeskContract* d = find(f.overdue, shop.d);
        QCOMPARE(d->hoursLate, qint64(54));
        QCOMPARE(d->overtime, std::optional<Money>(Money::fromCents(162000)));
        QCOMPARE(d->contractNo, QStringLiteral("D"));
        QCOMPARE(d->plate, QStringLiteral("京A00004"));
        QCOMPARE(d->carName, QStringLiteral("凯美瑞"));
        QCOMPARE(d->customer, QStringLiteral("李四"));
        QCOMPARE(d->phone, QStringLiteral("13912345678"));
        QCOMPARE(d->plannedReturn, DeskFixture::at(3, 16, 10, 0));
        const DeskContract* c = find(f.overdue, shop.c);
        QCOMPARE(c->hoursLate, qint64(1));
        QCOMPARE(c->overtime, std::optional<Money>(Money::fromCents(1800)));
        // Neither car nor customer on file: the contract's own text, and no rate to charge at.
        const DeskContract* h = find(f.overdue, shop.h);
        QCOMPARE(h->hoursLate, qint64(24));
        QVERIFY(!h->overtime);
        QCOMPARE(h->carName, QString());
        QCOMPARE(h->customer, QStringLiteral("王五 110101197003034567"));

        QCOMPARE(f.days.size(), DeskQueries::kChartDays);
        QCOMPARE(f.days.first().day, QDate(2026, 2, 17));
        QCOMPARE(f.days.last().day, QDate(2026, 3, 18));
        QMap<QDate, int> rentals;
        QMap<QDate, qint64> revenue;
        for (const DeskDay& day : f.days) {
            if (day.rentals) rentals.insert(day.day, day.rentals);
            if (day.revenue != Money()) revenue.insert(day.day, day.revenue.cents());
        }
        const QMap<QDate, int> expectedRentals = {{QDate(2026, 2, 17), 1}, {QDate(2026, 3, 14), 1},
                                                  {QDate(2026, 3, 15), 1}, {QDate(2026, 3, 16), 1},
                                                  {QDate(2026, 3, 17), 2}, {QDate(2026, 3, 18), 1}};
        const QMap<QDate, qint64> expectedRevenue = {
            {QDate(2026, 2, 17), 5000}, {QDate(2026, 3, 16), 26363}, {QDate(2026, 3, 18), 100005}};
        QCOMPARE(rentals, expectedRentals);
        QCOMPARE(revenue, expectedRevenue);
    }

    // A car back in the shop leaves both lists and the deposits at once.
    void aReturnLeavesTheLists() {
        DeskFixture shop;
        QVERIFY(
            shop.db->exec(QStringLiteral("update {汽车租赁信息} set {合同状态} = ?, "
                                         "{归还日期} = ?, {实际租车费用} = ? where {ID} = ?"),
                          {QStringLiteral("归还"), DeskFixture::at(3, 18, 15, 0), 42.0, shop.c}));
        const Result<DeskFigures> f = DeskQueries(shop.db->db()).load(DeskFixture::now());
        QVERIFY_RESULT(f);
        QCOMPARE(idsOf(f->dueToday), (QList<qint64>{shop.a}));
        QCOMPARE(idsOf(f->overdue), (QList<qint64>{shop.d, shop.h}));
        QCOMPARE(f->deposit.cents(), qint64(1160009 - 199999));
        QCOMPARE(f->days.last().revenue.cents(), qint64(100005 + 4200));
    }

    void anEmptyShopHasZeroFigures() {
        TestDatabase db;
        const Result<DeskFigures> f = DeskQueries(db.db()).load(DeskFixture::now());
        QVERIFY_RESULT(f);
        QCOMPARE(f->cars.available + f->cars.inUse + f->cars.repair, 0);
        QCOMPARE(f->deposit, Money());
        QVERIFY(f->dueToday.isEmpty());
        QVERIFY(f->overdue.isEmpty());
        QCOMPARE(f->days.size(), DeskQueries::kChartDays);
        for (const DeskDay& day : f->days) {
            QCOMPARE(day.rentals, 0);
            QCOMPARE(day.revenue, Money());
        }
    }

    // A shop's own vFind, which the schema check accepts without the car's or the customer's
    // name: the home screen reads them from the tables all the same.
    void aShopsOwnFindViewIsNotReliedOn() {
        DeskFixture shop;
        QVERIFY(shop.db->exec(QStringLiteral("drop view {vFind}")));
        QVERIFY(shop.db->exec(QStringLiteral(
            "create view {vFind} as select {ID}, {合同编号}, {车牌ID}, {客户ID}, {合同状态} "
            "from {汽车租赁信息}")));
        const Result<SchemaReport> report = inspectSchema(shop.db->db());
        QVERIFY_RESULT(report);
        QCOMPARE(report->missing, QStringList());
        const Result<DeskFigures> f = DeskQueries(shop.db->db()).load(DeskFixture::now());
        QVERIFY_RESULT(f);
        QCOMPARE(idsOf(f->overdue), (QList<qint64>{shop.d, shop.h, shop.c}));
        const DeskContract* d = find(f->overdue, shop.d);
        QCOMPARE(d->carName, QStringLiteral("凯美瑞"));
        QCOMPARE(d->customer, QStringLiteral("李四"));
        QCOMPARE(d->phone, QStringLiteral("13912345678"));
        QCOMPARE(d->overtime, std::optional<Money>(Money::fromCents(162000)));
    }

    void aFailingStatementIsReported() {
        TestDatabase db;
        QVERIFY(db.dropTable(QStringLiteral("车辆信息")));
        const Result<DeskFigures> f = DeskQueries(db.db()).load(DeskFixture::now());
        QVERIFY(!f);
        QVERIFY(!f.failure().text.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDeskQueries)
#include "TestDeskQueries.moc"
