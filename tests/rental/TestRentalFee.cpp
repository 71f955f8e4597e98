#include <QtTest>

#include "rental/RentalFee.h"
#include "support/TestSupport.h"

namespace {

const QString kPlate = QStringLiteral("京A12345");
const QString kCustomer = QStringLiteral("张三 110101199001011234");

QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The car of every case: deposit 2000, 日租金 200, 周末租金 300, 周租金 1200, 月租金 4500;
// the customer's member type 金卡 with rate 0.9.
StoredAmount stored(double amount) {
    return StoredAmount::fromNumber(amount);
}

FeeValues carValues(const QString& mode, double rate = 0.9) {
    FeeValues v;
    v.carDeposit = stored(2000);
    switch (rentalModeOf(mode)) {
        case RentalMode::Daily:
            v.modeTariff = stored(200);
            v.weekendTariff = stored(300);
            break;
        case RentalMode::Weekly:
            v.modeTariff = stored(1200);
            break;
        case RentalMode::Monthly:
            v.modeTariff = stored(4500);
            break;
        case RentalMode::Other:
            break;
    }
    v.memberType = QStringLiteral("金卡");
    v.discountRate = rate;
    return v;
}

FeeInput input(const QString& mode, const QDateTime& start, const QDateTime& end) {
    return {kPlate, kCustomer, mode, start, end};
}

}  // namespace

class TestRentalFee : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    void weekendDayCount_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("count");
        // 2024-06-07 is a Friday.
        QTest::newRow("friday to monday") << QDate(2024, 6, 7) << QDate(2024, 6, 10) << 2;
        QTest::newRow("saturday to monday") << QDate(2024, 6, 8) << QDate(2024, 6, 10) << 2;
        QTest::newRow("monday to next monday") << QDate(2024, 6, 3) << QDate(2024, 6, 10) << 2;
        QTest::newRow("sunday to next sunday") << QDate(2024, 6, 9) << QDate(2024, 6, 16) << 3;
        QTest::newRow("saturday same day") << QDate(2024, 6, 8) << QDate(2024, 6, 8) << 0;
        QTest::newRow("sunday same day") << QDate(2024, 6, 9) << QDate(2024, 6, 9) << 1;
        QTest::newRow("friday to monday ten days on")
            << QDate(2024, 6, 7) << QDate(2024, 6, 17) << 4;
        QTest::newRow("saturday to sunday") << QDate(2024, 6, 8) << QDate(2024, 6, 9) << 2;
    }
    void weekendDayCount() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, count);
        QCOMPARE(WeekendDayCount(start, end), count);
    }

    void unitsAndFee_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("weekendDays");
        QTest::addColumn<double>("fee");
        QTest::addColumn<QString>("modeLine");
        const QString d = QStringLiteral("日租"), w = QStringLiteral("周租"),
                      m = QStringLiteral("月租");

        QTest::newRow("daily friday to monday")
            << d << at("2024-06-07 10:00") << at("2024-06-10 10:00") << 3 << 2 << 800.0
            << QStringLiteral("日租 周末数 2 非周末数 1");
        QTest::newRow("daily same weekday")
            << d << at("2024-06-03 08:00") << at("2024-06-03 20:00") << 1 << 0 << 200.0
            << QStringLiteral("日租 周末数 0 非周末数 1");
        QTest::newRow("daily same saturday")
            << d << at("2024-06-08 08:00") << at("2024-06-08 20:00") << 1 << 0 << 200.0
            << QStringLiteral("日租 周末数 0 非周末数 1");
        QTest::newRow("daily same sunday")
            << d << at("2024-06-09 09:00") << at("2024-06-09 18:00") << 1 << 1 << 300.0
            << QStringLiteral("日租 周末数 1 非周末数 0");
        QTest::newRow("friday evening to saturday morning")
            << d << at("2024-06-07 18:00") << at("2024-06-08 09:00") << 1 << 0 << 200.0
            << QStringLiteral("日租 周末数 0 非周末数 1");
        QTest::newRow("monday 08:00 to tuesday 20:00")
            << d << at("2024-06-03 08:00") << at("2024-06-04 20:00") << 1 << 0 << 200.0
            << QStringLiteral("日租 周末数 0 非周末数 1");
        // Two weekend days in one chargeable day: one weekend day, no negative ordinary count.
        QTest::newRow("saturday to sunday")
            << d << at("2024-06-08 10:00") << at("2024-06-09 10:00") << 1 << 1 << 300.0
            << QStringLiteral("日租 周末数 1 非周末数 0");
        QTest::newRow("daily ten days")
            << d << at("2024-06-07 10:00") << at("2024-06-17 10:00") << 10 << 4 << 2400.0
            << QStringLiteral("日租 周末数 4 非周末数 6");
        QTest::newRow("weekly monday to saturday")
            << w << at("2024-06-03 10:00") << at("2024-06-08 10:00") << 1 << 0 << 1200.0
            << QStringLiteral("周租 数 1");
        QTest::newRow("weekly saturday to sunday")
            << w << at("2024-06-08 10:00") << at("2024-06-09 10:00") << 1 << 0 << 1200.0
            << QStringLiteral("周租 数 1");
        QTest::newRow("weekly sunday to sunday")
            << w << at("2024-06-09 10:00") << at("2024-06-16 10:00") << 1 << 0 << 1200.0
            << QStringLiteral("周租 数 1");
        QTest::newRow("weekly two sundays") << w << at("2024-06-03 10:00") << at("2024-06-17 10:00")
                                            << 2 << 0 << 2400.0 << QStringLiteral("周租 数 2");
        // Two Saturdays but one Sunday: weeks begin on Sunday, not on Saturday.
        QTest::newRow("weekly ending on a saturday")
            << w << at("2024-06-03 10:00") << at("2024-06-15 10:00") << 1 << 0 << 1200.0
            << QStringLiteral("周租 数 1");
        QTest::newRow("monthly 31 jan to 1 feb")
            << m << at("2024-01-31 10:00") << at("2024-02-01 10:00") << 1 << 0 << 4500.0
            << QStringLiteral("月租 数 1");
        QTest::newRow("monthly 1 jan to 31 jan")
            << m << at("2024-01-01 10:00") << at("2024-01-31 10:00") << 1 << 0 << 4500.0
            << QStringLiteral("月租 数 1");
        QTest::newRow("monthly 15 jan to 14 mar")
            << m << at("2024-01-15 10:00") << at("2024-03-14 10:00") << 2 << 0 << 9000.0
            << QStringLiteral("月租 数 2");
        QTest::newRow("monthly over new year")
            << m << at("2023-12-15 10:00") << at("2024-02-14 10:00") << 2 << 0 << 9000.0
            << QStringLiteral("月租 数 2");
        QTest::newRow("mode with trailing blank")
            << QStringLiteral("日租 ") << at("2024-06-07 10:00") << at("2024-06-10 10:00") << 3 << 2
            << 800.0 << QStringLiteral("日租 周末数 2 非周末数 1");
        QTest::newRow("mode with leading blank")
            << QStringLiteral(" 周租") << at("2024-06-03 10:00") << at("2024-06-08 10:00") << 1 << 0
            << 1200.0 << QStringLiteral("周租 数 1");
        QTest::newRow("blank inside the mode")
            << QStringLiteral("日 租") << at("2024-06-07 10:00") << at("2024-06-10 10:00") << 0 << 0
            << 0.0 << QString();
    }
    void unitsAndFee() {
        QFETCH(QString, mode);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, units);
        QFETCH(int, weekendDays);
        QFETCH(double, fee);
        QFETCH(QString, modeLine);

        const FeeResult r = calculateFee(input(mode, start, end), carValues(mode));
        QVERIFY2(r.ok(), qPrintable(r.failure.text));
        QCOMPARE(r.units, units);
        QCOMPARE(r.weekendDays, weekendDays);
        QVERIFY(r.ordinaryDays >= 0);
        QCOMPARE(r.fee.toNumber(), fee);
        QCOMPARE(r.discountedFee.toNumber(), 0.9 * fee);
        QCOMPARE(r.coverAmount.toNumber(), 2000 + 0.9 * fee);
        QCOMPARE(r.modeLine, modeLine);
        QCOMPARE(r.lines().size(), modeLine.isEmpty() ? 2 : 3);
    }

    void explanationOfTheExample() {
        const FeeResult r = calculateFee(
            input(QStringLiteral("日租"), at("2024-06-07 10:00"), at("2024-06-10 10:00")),
            carValues(QStringLiteral("日租")));
        QVERIFY(r.ok());
        QCOMPARE(r.lines(), QStringList({QStringLiteral("日租 周末数 2 非周末数 1"),
                                         QStringLiteral(" 会员类型 : 金卡"),
                                         QStringLiteral("  打折率 0.9  原金额 800 折扣后 720")}));
        QCOMPARE(r.carDeposit.toNumber(), 2000.0);
        QCOMPARE(r.coverAmount.toNumber(), 2720.0);
    }

    // Tariffs a shop's older data holds beyond the cent are multiplied first and rounded once,
    // at the end: 3 × 188.885 = 566.655 is 566.66 (not 3 × 188.89 = 566.67), and with 0.9 off
    // 509.9895 is 509.99 (not 0.9 × 566.67 = 510.00).
    void storedBeyondTheCent_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<qint64>("feeCents");
        QTest::addColumn<qint64>("discountedCents");
        QTest::addColumn<qint64>("coverCents");
        // Monday to Thursday: three ordinary days. The deposit 1000.005 shows as 1000.01.
        QTest::newRow("daily") << QStringLiteral("日租") << at("2024-06-06 10:00") << qint64(56666)
                               << qint64(50999) << qint64(151000);
        // Monday to the Monday two weeks on: two Sundays.
        QTest::newRow("weekly") << QStringLiteral("周租") << at("2024-06-17 10:00") << qint64(37777)
                                << qint64(33999) << qint64(134000);
    }
    void storedBeyondTheCent() {
        QFETCH(QString, mode);
        QFETCH(QDateTime, end);
        QFETCH(qint64, feeCents);
        QFETCH(qint64, discountedCents);
        QFETCH(qint64, coverCents);
        FeeValues v = carValues(mode);
        v.carDeposit = stored(1000.005);
        v.modeTariff = stored(188.885);
        const FeeResult r = calculateFee(input(mode, at("2024-06-03 10:00"), end), v);
        QVERIFY(r.ok());
        QCOMPARE(r.fee.cents(), feeCents);
        QCOMPARE(r.discountedFee.cents(), discountedCents);
        QCOMPARE(r.carDeposit.cents(), qint64(100001));
        QCOMPARE(r.coverAmount.cents(), coverCents);
    }

    void discountRate_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("discountLine");
        QTest::newRow("no discount") << 1.0 << QStringLiteral("  打折率 1  原金额 300 折扣后 300");
        // 0.85 * 300 is 254.99999999999997 in binary floating point.
        QTest::newRow("shortest number text")
            << 0.85 << QStringLiteral("  打折率 0.85  原金额 300 折扣后 255");
    }
    void discountRate() {
        QFETCH(double, rate);
        QFETCH(QString, discountLine);
        const FeeResult r = calculateFee(
            input(QStringLiteral("日租"), at("2024-06-09 09:00"), at("2024-06-09 18:00")),
            carValues(QStringLiteral("日租"), rate));
        QVERIFY(r.ok());
        QCOMPARE(r.discountLine, discountLine);
        if (rate == 1.0) QCOMPARE(r.discountedFee, r.fee);
    }

    void missingValue_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        const QString car = QStringLiteral("找不到车辆 京A12345 的");
        QTest::newRow("deposit") << QStringLiteral("日租") << QStringLiteral("deposit")
                                 << car + QStringLiteral("押金!");
        QTest::newRow("daily tariff") << QStringLiteral("日租") << QStringLiteral("tariff")
                                      << car + QStringLiteral("日租金!");
        QTest::newRow("monthly tariff") << QStringLiteral("月租") << QStringLiteral("tariff")
                                        << car + QStringLiteral("月租金!");
        QTest::newRow("weekend tariff") << QStringLiteral("日租") << QStringLiteral("weekend")
                                        << car + QStringLiteral("周末租金!");
        QTest::newRow("customer") << QStringLiteral("周租") << QStringLiteral("customer")
                                  << QStringLiteral(
                                         "找不到客户 张三 110101199001011234 的会员类型!");
        QTest::newRow("rate") << QStringLiteral("周租") << QStringLiteral("rate")
                              << QStringLiteral("客户 张三 110101199001011234 没有打折率!");
        // The weekly tariff is all a weekly rental needs from the car besides the deposit.
        QTest::newRow("weekend tariff, weekly")
            << QStringLiteral("周租") << QStringLiteral("weekend") << QString();
        QTest::newRow("tariff, unknown mode")
            << QStringLiteral("年租") << QStringLiteral("tariff") << QString();
    }
    void missingValue() {
        QFETCH(QString, mode);
        QFETCH(QString, missing);
        QFETCH(QString, message);
        FeeValues v = carValues(QStringLiteral("日租"));
        if (rentalModeOf(mode) == RentalMode::Monthly) v.modeTariff = stored(4500);
        if (missing == QLatin1String("deposit"))
            v.carDeposit.reset();
        else if (missing == QLatin1String("tariff"))
            v.modeTariff.reset();
        else if (missing == QLatin1String("weekend"))
            v.weekendTariff.reset();
        else if (missing == QLatin1String("customer"))
            v.memberType.reset(), v.discountRate.reset();
        else if (missing == QLatin1String("rate"))
            v.discountRate.reset();

        const FeeResult r =
            calculateFee(input(mode, at("2024-06-03 10:00"), at("2024-06-10 10:00")), v);
        QCOMPARE(r.failure.text, message);
        QCOMPARE(r.ok(), message.isEmpty());
        if (!r.ok()) {
            QCOMPARE(r.error, FeeResult::Error::MissingValue);
            QCOMPARE(r.discountedFee.toNumber(), 0.0);
        }
    }

    void period_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("ok");
        QTest::newRow("a day earlier, later hour")
            << at("2024-06-10 08:00") << at("2024-06-09 20:00") << false;
        QTest::newRow("same day, earlier hour")
            << at("2024-06-10 20:00") << at("2024-06-10 08:00") << true;
        QTest::newRow("across midnight")
            << at("2024-06-10 23:00") << at("2024-06-11 01:00") << true;
    }
    void period() {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, ok);
        const FeeResult r = calculateFee(input(QStringLiteral("日租"), start, end),
                                         carValues(QStringLiteral("日租")));
        QCOMPARE(r.ok(), ok);
        if (!ok) {
            QCOMPARE(r.error, FeeResult::Error::Period);
            QCOMPARE(r.failure.text, QStringLiteral("时间设置有误! 无法还车!"));
        } else {
            QCOMPARE(r.units, 1);
        }
    }

    void tariffColumnsComeFromTheMode() {
        QCOMPARE(tariffColumnOf(rentalModeOf(QStringLiteral(" 日租 "))), QStringLiteral("日租金"));
        QCOMPARE(tariffColumnOf(rentalModeOf(QStringLiteral("周租"))), QStringLiteral("周租金"));
        QCOMPARE(tariffColumnOf(rentalModeOf(QStringLiteral("月租"))), QStringLiteral("月租金"));
        QVERIFY(tariffColumnOf(rentalModeOf(QStringLiteral("押金 from 车辆信息 --"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRentalFee)
#include "TestRentalFee.moc"
