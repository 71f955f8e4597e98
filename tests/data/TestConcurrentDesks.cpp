// Eight desks, each with its own connection, rent five cars out and take them back at once. The
// database must never rent one car twice or lose a contract, and a desk that loses a race is told
// so in plain words, never with a database error.
#include <QTest>
#include <vector>

#include "DeskWorkload.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

namespace {

constexpr int kDesks = 8;
constexpr int kStepsPerDesk = 200;
constexpr int kCars = 5;

}  // namespace

class TestConcurrentDesks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void eightDesksFiveCars();
};

void TestConcurrentDesks::eightDesksFiveCars() {
    TestDatabase tdb;
    for (int i = 1; i <= kCars; ++i)
        tdb.addCar(QStringLiteral("京B%1").arg(i, 4, 10, QLatin1Char('0')));
    tdb.addMemberType(QStringLiteral("金卡"), 0.9);
    tdb.addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                    QStringLiteral("金卡"));
    const QString customer =
        tdb.customerText(QStringLiteral("张三"), QStringLiteral("110101199001011234"));
    const QStringList plates = platesOf(tdb.db());
    QCOMPARE(plates.size(), kCars);

    std::vector<DeskTally> tallies(kDesks);
    const QStringList connectErrors =
        testsupport::runDesksTogether(tdb.settings(), kDesks, [&](Database& db, int d) {
            DeskWorkload desk(db, plates, customer, d + 1, quint32(1000 + d));
            for (int i = 0; i < kStepsPerDesk; ++i) tallies[d].add(desk.step());
        });
    QVERIFY2(connectErrors.isEmpty(), qPrintable(connectErrors.join(QLatin1Char('\n'))));

    DeskTally total;
    for (const DeskTally& t : tallies) total.add(t);
    const QStringList problems = rentalInconsistencies(tdb.db(), &total);
    const int contracts = tdb.scalar(QStringLiteral("select count(*) from {汽车租赁信息}")).toInt();
    qInfo(
        "concurrency on %s: %d desks x %d steps over %d cars: %d attempts (%d rent-outs, %d "
        "returns), "
        "%d successes (%d rent-outs, %d returns), %d rent-outs taken by another desk, %d returns "
        "already done, %d other outcomes, %d contracts stored, %d inconsistencies",
        qPrintable(TestDatabase::backendName()), kDesks, kStepsPerDesk, kCars, total.attempts(),
        total.rentAttempts, total.returnAttempts, total.successes(), total.rentDone,
        total.returnDone, total.rentTaken, total.returnLost, int(total.otherOutcomes.size()),
        contracts, int(problems.size()));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // A loser hears "taken by another desk" (or "already returned"), never a database error.
    QVERIFY2(total.otherOutcomes.isEmpty(),
             qPrintable(total.otherOutcomes.mid(0, 5).join(QLatin1Char('\n'))));
    QCOMPARE(total.attempts(), kDesks * kStepsPerDesk);
    // Only successful rent-outs left a contract behind.
    QCOMPARE(contracts, total.rentDone);
    QCOMPARE(int(total.rentedOut.size()), total.rentDone);
}

QTEST_GUILESS_MAIN(TestConcurrentDesks)
#include "TestConcurrentDesks.moc"
