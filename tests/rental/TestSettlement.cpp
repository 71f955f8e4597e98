#include <QtTest>

#include "rental/Settlement.h"
#include "support/TestSupport.h"

Q_DECLARE_METATYPE(Settlement::Kind)

namespace {

Money yuan(qint64 whole) {
    return Money::fromCents(whole * 100);
}

StoredAmount perHour(qint64 whole) {
    return StoredAmount::of(yuan(whole));
}

}  // namespace

class TestSettlement : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    void settlement_data() {
        QTest::addColumn<double>("discountedFee");
        QTest::addColumn<double>("deposit");
        QTest::addColumn<double>("fuel");
        QTest::addColumn<double>("overtimeHours");
        QTest::addColumn<double>("actualCharge");
        QTest::addColumn<Settlement::Kind>("kind");
        QTest::addColumn<QString>("line");
        // Deposit 2720 collected for a rent of 720 and a car deposit of 2000; 20 per overtime hour.
        QTest::newRow("worked example: change")
            << 720.0 << 2720.0 << 50.0 << 3.0 << 830.0 << Settlement::Kind::Change
            << QStringLiteral(" 计算押金费用  应该: 找零 1890");
        QTest::newRow("no extras: the car deposit comes back")
            << 720.0 << 2720.0 << 0.0 << 0.0 << 720.0 << Settlement::Kind::Change
            << QStringLiteral(" 计算押金费用  应该: 找零 2000");
        QTest::newRow("extras equal to the car deposit")
            << 720.0 << 2720.0 << 1940.0 << 3.0 << 2720.0 << Settlement::Kind::Even
            << QStringLiteral(" 计算押金费用  和实际租金相等! ");
        QTest::newRow("extras above the car deposit: top-up")
            << 720.0 << 2720.0 << 2040.0 << 3.0 << 2820.0 << Settlement::Kind::TopUp
            << QStringLiteral(" 计算押金费用  应该: 补齐差价 100");
        // 0.1 + 0.2 is not 0.3 in binary; to the cent it is.
        QTest::newRow("even to the cent")
            << 0.1 << 0.3 << 0.2 << 0.0 << 0.1 + 0.2 << Settlement::Kind::Even
            << QStringLiteral(" 计算押金费用  和实际租金相等! ");
    }
    void settlement() {
        QFETCH(double, discountedFee);
        QFETCH(double, deposit);
        QFETCH(double, fuel);
        QFETCH(double, overtimeHours);
        QFETCH(double, actualCharge);
        QFETCH(Settlement::Kind, kind);
        QFETCH(QString, line);
        ReturnCharges charges;
        charges.fuel = Money::fromNumber(fuel);
        charges.overtimeHours = overtimeHours;
        const Settlement s = settleReturn(Money::fromNumber(discountedFee),
                                          Money::fromNumber(deposit), perHour(20), charges);
        QCOMPARE(s.actualCharge.toNumber(), actualCharge);
        QCOMPARE(s.kind, kind);
        QCOMPARE(s.settlementLine, line);
    }

    void linesOfTheWorkedExample() {
        ReturnCharges charges;
        charges.fuel = yuan(50);
        charges.overtimeHours = 3;
        const Settlement s = settleReturn(yuan(720), yuan(2720), perHour(20), charges);
        QCOMPARE(s.lines(), QStringList({QStringLiteral(" 超时费用每小时为 20 合计 :60"),
                                         QStringLiteral("实际租车费用 830"),
                                         QStringLiteral(" 计算押金费用  应该: 找零 1890")}));
        QCOMPARE(s.amount.toNumber(), 1890.0);
    }

    void everyExtraCounts() {
        ReturnCharges charges;
        charges.fuel = yuan(1);
        charges.fine = yuan(10);
        charges.repair = yuan(100);
        charges.other = yuan(1000);
        charges.overtimeHours = 2;
        const Settlement s = settleReturn(yuan(5000), yuan(1000), perHour(30), charges);
        QCOMPARE(s.extras.toNumber(), 1111.0);
        QCOMPARE(s.overtimeCharge.toNumber(), 60.0);
        QCOMPARE(s.actualCharge.toNumber(), 6171.0);
        QCOMPARE(s.settlementLine, QStringLiteral(" 计算押金费用  应该: 补齐差价 5171"));
    }

    // An hourly price stored with more decimals than the cent (a shop's older data) is multiplied
    // first and rounded once: 12.345 × 4 is 49.38, not 4 × 12.35.
    void overtimeRoundedOnce_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("hours");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("line");
        QTest::newRow("12.345 x 4") << QStringLiteral("12.345") << 4.0 << qint64(4938)
                                    << QStringLiteral(" 超时费用每小时为 12.345 合计 :49.38");
        QTest::newRow("12.345 x 1") << QStringLiteral("12.345") << 1.0 << qint64(1235)
                                    << QStringLiteral(" 超时费用每小时为 12.345 合计 :12.35");
        QTest::newRow("a part hour") << QStringLiteral("10.125") << 2.5 << qint64(2531)
                                     << QStringLiteral(" 超时费用每小时为 10.125 合计 :25.31");
        QTest::newRow("stored binary")
            << QStringLiteral("188.88499999999999") << 2.0 << qint64(37777)
            << QStringLiteral(" 超时费用每小时为 188.885 合计 :377.77");
    }
    void overtimeRoundedOnce() {
        QFETCH(QString, price);
        QFETCH(double, hours);
        QFETCH(qint64, cents);
        QFETCH(QString, line);
        ReturnCharges charges;
        charges.overtimeHours = hours;
        const Settlement s = settleReturn(Money(), Money(), *StoredAmount::parse(price), charges);
        QCOMPARE(s.overtimeCharge.cents(), cents);
        QCOMPARE(s.actualCharge.cents(), cents);
        QCOMPARE(s.overtimeLine, line);
    }
};

QTEST_GUILESS_MAIN(TestSettlement)
#include "TestSettlement.moc"
