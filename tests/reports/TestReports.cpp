#include <QtTest>

#include "reports/CustomerRanking.h"
#include "reports/DepositReport.h"
#include "reports/OverdueReport.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportsFixture.h"
#include "reports/RevenueReport.h"
#include "reports/UtilisationReport.h"
#include "support/VerifyResult.h"

Q_DECLARE_METATYPE(RevenueReport::Grouping)
Q_DECLARE_METATYPE(ReportPeriod)

namespace {

const ReportPeriod kMarch{QDate(2026, 3, 1), QDate(2026, 3, 31)};

// "key contracts total rent overtime other", amounts with two decimals.
QString textOf(const RevenueReport::Line& l) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(l.key.isEmpty() ? QStringLiteral("-") : l.key)
        .arg(l.contracts)
        .arg(l.total.fixedText(), l.rent.fixedText(), l.overtime.fixedText(), l.other.fixedText());
}

// Texts sort by each server's collation; the lines are the same in any order.
QStringList inKeyOrder(QStringList lines, RevenueReport::Grouping grouping) {
    if (grouping == RevenueReport::Grouping::MemberType ||
        grouping == RevenueReport::Grouping::Clerk)
        lines.sort();
    return lines;
}

}  // namespace

class TestReports : public QObject {
    Q_OBJECT

private slots:
    void revenueSplitAndGrouped_data() {
        QTest::addColumn<ReportPeriod>("period");
        QTest::addColumn<RevenueReport::Grouping>("grouping");
        QTest::addColumn<QStringList>("lines");
        using G = RevenueReport::Grouping;
        // 03-01 00:00:00 opens March, 04-01 00:00:00 is April's; 23:59:59 stays on its day.
        QTest::newRow("by day") << kMarch << G::Day
                                << QStringList{"2026-03-01 1 500.00 480.00 0.00 20.00",
                                               "2026-03-03 1 200.00 200.00 0.00 0.00",
                                               "2026-03-10 1 300.10 250.00 40.00 10.10",
                                               "2026-03-11 1 263.33 230.00 25.50 7.83"};
        QTest::newRow("by month") << ReportPeriod{QDate(2026, 2, 1), QDate(2026, 4, 30)} << G::Month
                                  << QStringList{"2026-02 1 999.99 999.99 0.00 0.00",
                                                 "2026-03 4 1263.43 1160.00 65.50 37.93",
                                                 "2026-04 1 100.00 100.00 0.00 0.00"};
        QTest::newRow("by year") << ReportPeriod{QDate(2026, 1, 1), QDate(2026, 12, 31)} << G::Year
                                 << QStringList{"2026 6 2363.42 2259.99 65.50 37.93"};
        QTest::newRow("a day alone, its last second in")
            << ReportPeriod{QDate(2026, 3, 10), QDate(2026, 3, 10)} << G::Day
            << QStringList{"2026-03-10 1 300.10 250.00 40.00 10.10"};
        QTest::newRow("by car") << kMarch << G::Car
                                << QStringList{"京B00001 2 800.10 730.00 40.00 30.10",
                                               "京B00002 1 263.33 230.00 25.50 7.83",
                                               "京B00003 1 200.00 200.00 0.00 0.00"};
        QTest::newRow("by member type") << kMarch << G::MemberType
                                        << QStringList{"普通会员 2 800.10 730.00 40.00 30.10",
                                                       "金卡会员 2 463.33 430.00 25.50 7.83"};
        QTest::newRow("by clerk, one without a trail row")
            << kMarch << G::Clerk
            << QStringList{"- 1 200.00 200.00 0.00 0.00", "王店员 2 800.10 730.00 40.00 30.10",
                           "赵店长 1 263.33 230.00 25.50 7.83"};
        QTest::newRow("nothing returned")
            << ReportPeriod{QDate(2026, 5, 1), QDate(2026, 5, 31)} << G::Day << QStringList{};
    }
    void revenueSplitAndGrouped() {
        QFETCH(ReportPeriod, period);
        QFETCH(RevenueReport::Grouping, grouping);
        QFETCH(QStringList, lines);
        ReportsFixture shop;
        const auto loaded = RevenueReport::load(shop.db->db(), period, grouping);
        QVERIFY_RESULT(loaded);
        QStringList got;
        for (const RevenueReport::Line& l : *loaded) got << textOf(l);
        QCOMPARE(inKeyOrder(got, grouping), inKeyOrder(lines, grouping));
    }

    // A customer's text twice among the customers, or a return twice in the trail, still counts
    // its contract once; a contract whose customer is not on file has no member type, and one
    // without a trail row no clerk.
    void revenueCountsEachContractOnce_data() {
        QTest::addColumn<RevenueReport::Grouping>("grouping");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("by member type")
            << RevenueReport::Grouping::MemberType
            << QStringList{"- 1 88.88 88.88 0.00 0.00", "普通会员 2 800.10 730.00 40.00 30.10",
                           "金卡会员 2 463.33 430.00 25.50 7.83"};
        QTest::newRow("by clerk") << RevenueReport::Grouping::Clerk
                                  << QStringList{"- 2 288.88 288.88 0.00 0.00",
                                                 "王店员 2 800.10 730.00 40.00 30.10",
                                                 "赵店长 1 263.33 230.00 25.50 7.83"};
    }
    void revenueCountsEachContractOnce() {
        QFETCH(RevenueReport::Grouping, grouping);
        QFETCH(QStringList, lines);
        ReportsFixture shop;
        shop.db->addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                             QStringLiteral("普通会员"));
        shop.tookBack(shop.r2, "赵店长");
        shop.returned("R6", "京B00004", QStringLiteral("赵六 110101196004045678"),
                      ReportsFixture::at(3, 12, 9), ReportsFixture::at(3, 12, 18), 88.88, {});
        const auto loaded = RevenueReport::load(shop.db->db(), kMarch, grouping);
        QVERIFY_RESULT(loaded);
        QStringList got;
        for (const RevenueReport::Line& l : *loaded) got << textOf(l);
        got.sort();
        QCOMPARE(got, lines);
    }

    void revenueSumsItsLines() {
        ReportsFixture shop;
        const auto loaded =
            RevenueReport::load(shop.db->db(), kMarch, RevenueReport::Grouping::Day);
        QVERIFY_RESULT(loaded);
        QCOMPARE(textOf(RevenueReport::sum(*loaded)),
                 QStringLiteral("合计 4 1263.43 1160.00 65.50 37.93"));
    }

    // The fines taken at a hold's release count on their ledger row's day, with the clerk who
    // took them, beside the returns of that key; a release at 00:00:00 opens its day, one at
    // 23:59:59 stays on it. The hold's own rows are no revenue.
    void revenueWithFines_data() {
        QTest::addColumn<ReportPeriod>("period");
        QTest::addColumn<RevenueReport::Grouping>("grouping");
        QTest::addColumn<QStringList>("lines");
        using G = RevenueReport::Grouping;
        QTest::newRow("by day") << kMarch << G::Day
                                << QStringList{"2026-03-01 1 500.00 480.00 0.00 20.00 0.00",
                                               "2026-03-03 1 200.00 200.00 0.00 0.00 0.00",
                                               "2026-03-10 1 300.10 250.00 40.00 10.10 0.00",
                                               "2026-03-11 1 263.33 230.00 25.50 7.83 45.50",
                                               "2026-03-12 0 0.00 0.00 0.00 0.00 80.00"};
        QTest::newRow("a day alone, its first second in")
            << ReportPeriod{QDate(2026, 3, 12), QDate(2026, 3, 12)} << G::Day
            << QStringList{"2026-03-12 0 0.00 0.00 0.00 0.00 80.00"};
        QTest::newRow("by month") << ReportPeriod{QDate(2026, 2, 1), QDate(2026, 4, 30)} << G::Month
                                  << QStringList{"2026-02 1 999.99 999.99 0.00 0.00 20.00",
                                                 "2026-03 4 1263.43 1160.00 65.50 37.93 125.50",
                                                 "2026-04 1 100.00 100.00 0.00 0.00 10.00"};
        QTest::newRow("by year") << ReportPeriod{QDate(2026, 1, 1), QDate(2026, 12, 31)} << G::Year
                                 << QStringList{"2026 6 2363.42 2259.99 65.50 37.93 155.50"};
        QTest::newRow("by car") << kMarch << G::Car
                                << QStringList{"京B00001 2 800.10 730.00 40.00 30.10 80.00",
                                               "京B00002 1 263.33 230.00 25.50 7.83 45.50",
                                               "京B00003 1 200.00 200.00 0.00 0.00 0.00"};
        QTest::newRow("by member type") << kMarch << G::MemberType
                                        << QStringList{"普通会员 2 800.10 730.00 40.00 30.10 80.00",
                                                       "金卡会员 2 463.33 430.00 25.50 7.83 45.50"};
        // The fine goes to the clerk who released the hold, not to the one who took it back.
        QTest::newRow("by clerk") << kMarch << G::Clerk
                                  << QStringList{"- 1 200.00 200.00 0.00 0.00 0.00",
                                                 "王店员 2 800.10 730.00 40.00 30.10 45.50",
                                                 "赵店长 1 263.33 230.00 25.50 7.83 80.00"};
    }
    void revenueWithFines() {
        QFETCH(ReportPeriod, period);
        QFETCH(RevenueReport::Grouping, grouping);
        QFETCH(QStringList, lines);
        ReportsFixture shop;
        using F = ReportsFixture;
        // R1's hold released at 03-12 00:00:00 by 赵店长, R2's at 03-11 23:59:59 by 王店员;
        // R0's in April and R4's in February.
        shop.paid(shop.r1, F::at(3, 10, 23, 59, 59), "违章押金留存", 50000, "王店员");
        shop.paid(shop.r1, F::at(3, 12, 0), "违章押金退还", -50000, "赵店长");
        shop.paid(shop.r1, F::at(3, 12, 0), "违章罚款", 8000, "赵店长");
        shop.paid(shop.r2, F::at(3, 11, 23, 59, 59), "违章押金退还", -30000, "王店员");
        shop.paid(shop.r2, F::at(3, 11, 23, 59, 59), "违章罚款", 4550, "王店员");
        shop.paid(shop.r0, F::at(4, 1, 0), "违章罚款", 1000, "王店员");
        shop.paid(shop.r4, F::at(2, 28, 23, 59, 59), "违章罚款", 2000, "赵店长");
        const auto loaded = RevenueReport::load(shop.db->db(), period, grouping);
        QVERIFY_RESULT(loaded);
        QStringList got;
        for (const RevenueReport::Line& l : *loaded)
            got << textOf(l) + QLatin1Char(' ') + l.fines.fixedText();
        QCOMPARE(inKeyOrder(got, grouping), inKeyOrder(lines, grouping));
        if (QByteArray(QTest::currentDataTag()) != "by day") return;

        // The total, and the report as shown: the fines beside the other charges, in its total.
        const RevenueReport::Line sum = RevenueReport::sum(*loaded);
        QCOMPARE(textOf(sum) + QLatin1Char(' ') + sum.fines.fixedText(),
                 QStringLiteral("合计 4 1263.43 1160.00 65.50 37.93 125.50"));
        const Result<ReportTable> table =
            reports::catalogue().at(0).load(shop.db->db(), {kMarch, 0, F::now()});
        QVERIFY_RESULT(table);
        QStringList row;
        for (int c = 0; c < table->columns.size(); ++c) row << table->text(3, c);
        QCOMPARE(row,
                 (QStringList{"2026-03-11", "1", "230.00", "25.50", "7.83", "45.50", "308.83"}));
        QCOMPARE(table->columns.at(5).header, QStringLiteral("违章罚款"));
        QVERIFY2(table->notes.first().contains(QStringLiteral("违章罚款 125.50,共 1388.93 元")),
                 qPrintable(table->notes.first()));
    }

    void utilisationCutToThePeriodLessRepairDays() {
        ReportsFixture shop;
        const auto loaded = UtilisationReport::load(shop.db->db(), kMarch, ReportsFixture::now());
        QVERIFY_RESULT(loaded);
        const QList<UtilisationReport::Line>& cars = *loaded;
        QCOMPARE(cars.size(), 5);
        struct Expected {
            const char* plate;
            qint64 rentedSeconds;
            double available;
            int repairDays;
        };
        const Expected expected[] = {
            // R0 inside for 0 s, R1 57599 s, R3 to the period's end 4 h, O2 to it 280 h.
            {"京B00001", 57599 + 4 * 3600 + 280 * 3600, 744, 0},
            // R2 15 h; O1 overdue runs on to now: 120 h; R4 ended in February.
            {"京B00002", 135 * 3600, 744, 0},
            {"京B00003", 24 * 3600, 672, 3},
            {"京B00004", 0, 744, 0},
            {"京B00005", 26 * 3600, 744, 0},
        };
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(cars[i].plate, QString::fromUtf8(expected[i].plate));
            QCOMPARE(qRound64(cars[i].rentedHours * 3600), expected[i].rentedSeconds);
            QCOMPARE(cars[i].availableHours, expected[i].available);
            QCOMPARE(cars[i].repairDays, expected[i].repairDays);
        }
        QCOMPARE(cars[2].ratio(), 24.0 / 672);
        QCOMPARE(qRound64(UtilisationReport::fleetRatio(cars) * 1e6),
                 qRound64(1745999.0 / 3600 / 3648 * 1e6));
        QStringList idle;
        for (const auto& l : UtilisationReport::idlest(cars, 3)) idle << l.plate;
        QCOMPARE(idle, (QStringList{"京B00004", "京B00005", "京B00003"}));
    }

    void repairDaysOfThePeriod_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("days");
        // From the report's day (03-20) to the repair's end, inside March.
        QTest::newRow("ends inside") << "2026-03-22" << 3;
        QTest::newRow("ends after the period") << "2026-04-10" << 12;
        QTest::newRow("no end day") << "" << 12;
        QTest::newRow("ended before today") << "2026-03-05" << 0;
    }
    void repairDaysOfThePeriod() {
        QFETCH(QString, end);
        QFETCH(int, days);
        ReportsFixture shop;
        QVERIFY(shop.db->exec(
            QStringLiteral("update {车辆信息} set {维修结束日期} = ? where {车牌号码} = ?"),
            {end.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(end),
             QStringLiteral("京B00003")}));
        const auto loaded = UtilisationReport::load(shop.db->db(), kMarch, ReportsFixture::now());
        QVERIFY_RESULT(loaded);
        QCOMPARE(loaded->at(2).repairDays, days);
        QCOMPARE(loaded->at(2).availableHours, double(31 - days) * 24);
    }

    // A return without its date counts to its planned return; a contract of any other status,
    // or of none, counts as an open one: to its planned return, or to now once that has passed.
    // The car was never out before, so its hours are the contract's alone.
    void utilisationByEveryKindOfEnd_data() {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QDateTime>("pickUp");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<qint64>("hours");
        const QVariant returned = QStringLiteral("归还"), none(QMetaType::fromType<QString>());
        const QVariant other = QStringLiteral("续租");
        using F = ReportsFixture;
        QTest::newRow("returned, no date, inside")
            << returned << F::at(3, 5, 10) << F::at(3, 6, 10) << qint64(24);
        QTest::newRow("returned, no date, across the start")
            << returned << F::at(2, 28, 12) << F::at(3, 1, 12) << qint64(12);
        QTest::newRow("returned, no date, before the period")
            << returned << F::at(2, 1, 10) << F::at(2, 2, 10) << qint64(0);
        QTest::newRow("other status, past due: to now")
            << other << F::at(3, 18, 12) << F::at(3, 19, 12) << qint64(48);
        QTest::newRow("other status, due before the period: from its start to now")
            << other << F::at(2, 10, 12) << F::at(2, 12, 12) << qint64(19 * 24 + 12);
        QTest::newRow("no status, due ahead: to its planned return")
            << none << F::at(3, 19, 12) << F::at(3, 25, 12) << qint64(6 * 24);
        QTest::newRow("no status, picked up after the period")
            << none << F::at(4, 1, 0) << F::at(4, 5, 0) << qint64(0);
    }
    void utilisationByEveryKindOfEnd() {
        QFETCH(QVariant, status);
        QFETCH(QDateTime, pickUp);
        QFETCH(QDateTime, due);
        QFETCH(qint64, hours);
        ReportsFixture shop;
        shop.contract("X1", "京B00004", ReportsFixture::zhang(), pickUp,
                      {{QStringLiteral("还车时间"), due}, {QStringLiteral("合同状态"), status}});
        const auto loaded = UtilisationReport::load(shop.db->db(), kMarch, ReportsFixture::now());
        QVERIFY_RESULT(loaded);
        QCOMPARE(loaded->at(3).plate, QStringLiteral("京B00004"));
        QCOMPARE(qRound64(loaded->at(3).rentedHours * 3600), hours * 3600);
        // The other cars' hours stay as the fixture has them.
        QCOMPARE(qRound64(loaded->at(1).rentedHours * 3600), qint64(135 * 3600));
    }

    void depositsHeldByOpenContracts() {
        ReportsFixture shop;
        const auto loaded = DepositReport::load(shop.db->db());
        QVERIFY_RESULT(loaded);
        QStringList got;
        for (const auto& l : *loaded)
            got << l.contractNo + QLatin1Char(' ') + l.plate + QLatin1Char(' ') +
                       l.deposit.fixedText();
        QCOMPARE(got,
                 (QStringList{"O1 京B00002 3000.10", "O3 京B00005 500.00", "O2 京B00001 1999.99"}));
        QCOMPARE(loaded->at(0).pickUp, ReportsFixture::at(3, 15, 12));
        QCOMPARE(loaded->at(0).plannedReturn, ReportsFixture::at(3, 18, 12));
        QCOMPARE(DepositReport::total(*loaded, DepositReport::Kind::OpenContract).fixedText(),
                 QStringLiteral("5500.09"));
    }

    // The violation deposits still kept follow the open contracts, falling due first; a released
    // one is no longer held. Each kind has its own total.
    void depositsWithViolationHoldsKept() {
        ReportsFixture shop;
        using F = ReportsFixture;
        shop.held(shop.r1, 50000, F::at(3, 10, 23, 59, 59), QDate(2026, 4, 9));
        shop.held(shop.r5, 20050, F::at(3, 3, 10), QDate(2026, 4, 2));
        shop.held(shop.r2, 30000, F::at(3, 11, 0), QDate(2026, 4, 10), true);
        const auto loaded = DepositReport::load(shop.db->db());
        QVERIFY_RESULT(loaded);
        QStringList got;
        for (const auto& l : *loaded)
            got << QString::number(int(l.kind)) + QLatin1Char(' ') + l.contractNo +
                       QLatin1Char(' ') + l.customer + QLatin1Char(' ') + l.deposit.fixedText();
        QCOMPARE(got,
                 (QStringList{"0 O1 " + F::li() + " 3000.10", "0 O3 王五 110101197003034567 500.00",
                              "0 O2 " + F::zhang() + " 1999.99", "1 R5 " + F::li() + " 200.50",
                              "1 R1 " + F::zhang() + " 500.00"}));
        QCOMPARE(loaded->at(4).plate, QStringLiteral("京B00001"));
        QCOMPARE(loaded->at(4).pickUp, F::at(3, 10, 23, 59, 59));
        QCOMPARE(loaded->at(4).plannedReturn, QDateTime(QDate(2026, 4, 9), QTime(0, 0)));
        QCOMPARE(DepositReport::total(*loaded, DepositReport::Kind::OpenContract).fixedText(),
                 QStringLiteral("5500.09"));
        QCOMPARE(DepositReport::total(*loaded, DepositReport::Kind::ViolationHold).fixedText(),
                 QStringLiteral("700.50"));

        // The report as shown: a kind column, the hold's due day, both totals.
        const ReportDefinition& report = reports::catalogue().at(2);
        QCOMPARE(report.title, QStringLiteral("押金台账"));
        const Result<ReportTable> table = report.load(shop.db->db(), {{}, 0, F::now()});
        QVERIFY_RESULT(table);
        QCOMPARE(table->rows.size(), 5);
        QStringList last;
        for (int c = 0; c < table->columns.size(); ++c) last << table->text(4, c);
        QCOMPARE(last, (QStringList{"违章押金", "R1", "京B00001", F::zhang(), "2026-03-10 23:59",
                                    "2026-04-09", "500.00"}));
        QCOMPARE(table->text(0, 0), QStringLiteral("合同押金"));
        QCOMPARE(table->notes, (QStringList{"在押合同 3 份,押金合计 5500.09 元",
                                            "留存违章押金 2 笔,合计 700.50 元"}));
    }

    void overdueByDaysLate() {
        ReportsFixture shop;
        const auto loaded = OverdueReport::load(shop.db->db(), ReportsFixture::now());
        QVERIFY_RESULT(loaded);
        QCOMPARE(loaded->contracts.size(), 2);
        QCOMPARE(loaded->contracts[0].contractNo, QStringLiteral("O1"));
        QCOMPARE(loaded->contracts[0].hoursLate, 48);
        QCOMPARE(loaded->contracts[0].overtime->fixedText(), QStringLiteral("1224.00"));
        QCOMPARE(loaded->contracts[1].contractNo, QStringLiteral("O3"));
        QCOMPARE(loaded->byDays.size(), 2);
        QCOMPARE(loaded->byDays[0].daysLate, 1);
        QCOMPARE(loaded->byDays[0].contracts, 1);
        QCOMPARE(loaded->byDays[0].overtime.fixedText(), QStringLiteral("18.00"));
        QCOMPARE(loaded->byDays[1].daysLate, 2);
        QCOMPARE(loaded->byDays[1].overtime.fixedText(), QStringLiteral("1224.00"));
        QCOMPARE(loaded->overtime.fixedText(), QStringLiteral("1242.00"));
    }

    void daysLateCountEveryBegunDay_data() {
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<qint64>("days");
        QTest::newRow("an hour") << qint64(1) << qint64(1);
        QTest::newRow("a day") << qint64(24) << qint64(1);
        QTest::newRow("a day and an hour") << qint64(25) << qint64(2);
        QTest::newRow("not late") << qint64(0) << qint64(0);
    }
    void daysLateCountEveryBegunDay() {
        QFETCH(qint64, hours);
        QFETCH(qint64, days);
        QCOMPARE(OverdueReport::daysLate(hours), days);
    }

    void customersRanked_data() {
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("lines");
        const QString zhang = ReportsFixture::zhang(), li = ReportsFixture::li();
        const QString wang = QStringLiteral("王五 110101197003034567");
        QTest::newRow("by revenue")
            << int(CustomerRanking::By::Revenue) << 10
            << QStringList{zhang + " 800.10 2", li + " 463.33 4", wang + " 0.00 1"};
        // R3 picked up on 03-31 counts as March's rental though its revenue is April's.
        QTest::newRow("by rentals, the first two")
            << int(CustomerRanking::By::Rentals) << 2
            << QStringList{li + " 463.33 4", zhang + " 800.10 2"};
    }
    void customersRanked() {
        QFETCH(int, by);
        QFETCH(int, count);
        QFETCH(QStringList, lines);
        ReportsFixture shop;
        const auto loaded =
            CustomerRanking::load(shop.db->db(), kMarch, CustomerRanking::By(by), count);
        QVERIFY_RESULT(loaded);
        QStringList got;
        for (const auto& l : *loaded)
            got << l.customer + QLatin1Char(' ') + l.revenue.fixedText() + QLatin1Char(' ') +
                       QString::number(l.rentals);
        QCOMPARE(got, lines);
    }
};

QTEST_GUILESS_MAIN(TestReports)
#include "TestReports.moc"
