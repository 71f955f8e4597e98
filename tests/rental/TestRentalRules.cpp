// What keeps a rental from being stored: the car's readings at hand-over, a customer barred from
// renting, a car under repair over the period. Each refusal stores nothing.
#include <QtTest>

#include "RentalFixture.h"
#include "data/Settings.h"
#include "rental/HandOver.h"
#include "rental/RentalRules.h"
#include "support/TestSupport.h"

using Outcome = RentalService::Outcome;
using Reading = handover::Reading;
Q_DECLARE_METATYPE(RentalService::Outcome)
Q_DECLARE_METATYPE(std::optional<handover::Reading>)

namespace {

std::optional<qint64> km(qint64 v) {
    return v;
}

RentalContract contractFor(const RentalFixture& f, const QString& plate) {
    RentalContract c;
    c.contractNo = QStringLiteral("2024060710000067");
    c.plate = plate;
    c.customer = f.customer;
    c.mode = QStringLiteral("日租");
    c.pickUp = RentalFixture::friday();
    c.plannedReturn = RentalFixture::monday();
    c.documents = QStringLiteral("是");
    c.fee = testsupport::yuan(720);
    c.depositCollected = testsupport::yuan(2720);
    c.paymentMethod = QStringLiteral("现金");
    c.out.odometerKm = 12000;
    c.out.fuelEighths = 6;
    c.out.damage = QStringLiteral("左后门划痕");
    return c;
}

ReturnRecord returnWith(std::optional<qint64> odometer, std::optional<int> fuel) {
    ReturnRecord r;
    r.paymentMethod = QStringLiteral("现金");
    r.pickUp = RentalFixture::friday();
    r.plannedReturn = RentalFixture::monday();
    r.actualReturn = RentalFixture::monday();
    r.actualCharge = testsupport::yuan(720);
    r.back.odometerKm = odometer;
    r.back.fuelEighths = fuel;
    r.back.damage = QStringLiteral("前保险杠凹陷");
    return r;
}

}  // namespace

class TestRentalRules : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_f;

    QString contractText(qint64 id, const char* column) {
        return m_f->contractValue(id, QString::fromUtf8(column)).toString();
    }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init() { m_f = std::make_unique<RentalFixture>(); }
    void cleanup() { m_f.reset(); }

    // The return against the rent-out readings, and the fuel charge suggested for it.
    void returnReadings_data() {
        QTest::addColumn<std::optional<qint64>>("outKm");
        QTest::addColumn<std::optional<int>>("outFuel");
        QTest::addColumn<std::optional<qint64>>("backKm");
        QTest::addColumn<std::optional<int>>("backFuel");
        QTest::addColumn<std::optional<Reading>>("refused");
        QTest::addColumn<qint64>("suggestedCents");  // at 12.50 an eighth
        const std::optional<qint64> none;
        const std::optional<int> noFuel;
        const std::optional<Reading> ok;
        QTest::newRow("same odometer, full as before")
            << km(1000) << std::optional<int>(8) << km(1000) << std::optional<int>(8) << ok
            << qint64(0);
        QTest::newRow("driven, three eighths missing")
            << km(1000) << std::optional<int>(8) << km(1350) << std::optional<int>(5) << ok
            << qint64(3750);
        QTest::newRow("more fuel than at rent-out") << km(1000) << std::optional<int>(2) << km(1001)
                                                    << std::optional<int>(6) << ok << qint64(0);
        QTest::newRow("odometer one km below rent-out")
            << km(1000) << std::optional<int>(8) << km(999) << std::optional<int>(8)
            << std::optional<Reading>(Reading::Odometer) << qint64(0);
        QTest::newRow("fuel above a full tank")
            << km(1000) << std::optional<int>(8) << km(1100) << std::optional<int>(9)
            << std::optional<Reading>(Reading::Fuel) << qint64(0);
        QTest::newRow("fuel below empty")
            << km(1000) << std::optional<int>(8) << km(1100) << std::optional<int>(-1)
            << std::optional<Reading>(Reading::Fuel) << qint64(0);
        QTest::newRow("negative odometer, none at rent-out")
            << none << noFuel << km(-5) << std::optional<int>(4)
            << std::optional<Reading>(Reading::Odometer) << qint64(0);
        QTest::newRow("contract from before the readings")
            << none << noFuel << km(500) << std::optional<int>(0) << ok << qint64(0);
    }
    void returnReadings() {
        QFETCH(std::optional<qint64>, outKm);
        QFETCH(std::optional<int>, outFuel);
        QFETCH(std::optional<qint64>, backKm);
        QFETCH(std::optional<int>, backFuel);
        QFETCH(std::optional<Reading>, refused);
        QFETCH(qint64, suggestedCents);
        const HandOver out{outKm, outFuel, {}};
        const HandOver back{backKm, backFuel, {}};
        const auto refusal = handover::checkReturn(out, back);
        QCOMPARE(refusal.has_value(), refused.has_value());
        if (refusal) QCOMPARE(refusal->reading, *refused);
        if (!refused) {
            QCOMPARE(handover::suggestedFuelCharge(out, back,
                                                   *StoredAmount::parse(QStringLiteral("12.5")))
                         .cents(),
                     suggestedCents);
            QCOMPARE(handover::suggestedFuelCharge(out, back, StoredAmount()).cents(), qint64(0));
        }
    }

    // Through the service: a refused return leaves the contract open and its car out; an
    // accepted one stores the readings as given.
    void returnStoresOrRefusesTheReadings_data() {
        QTest::addColumn<std::optional<qint64>>("backKm");
        QTest::addColumn<std::optional<int>>("backFuel");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<std::optional<Reading>>("reading");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << km(12480) << std::optional<int>(4) << Outcome::Done
                                  << std::optional<Reading>() << QString();
        QTest::newRow("odometer below rent-out")
            << km(11999) << std::optional<int>(6) << Outcome::HandOverRefused
            << std::optional<Reading>(Reading::Odometer)
            << QStringLiteral("还车里程 11999 公里少于出车里程 12000 公里,请核对!");
        QTest::newRow("fuel outside 0-8")
            << km(12480) << std::optional<int>(12) << Outcome::HandOverRefused
            << std::optional<Reading>(Reading::Fuel) << QStringLiteral("油量必须在 0 到 8 格之间!");
    }
    void returnStoresOrRefusesTheReadings() {
        QFETCH(std::optional<qint64>, backKm);
        QFETCH(std::optional<int>, backFuel);
        QFETCH(Outcome, outcome);
        QFETCH(std::optional<Reading>, reading);
        QFETCH(QString, message);
        qint64 id = -1;
        QCOMPARE(RentalService(m_f->db->db())
                     .rentOut(testsupport::kManager, contractFor(*m_f, RentalFixture::kPlate), &id)
                     .outcome,
                 Outcome::Done);
        const RentalService::Status s =
            RentalService(m_f->db->db())
                .returnCar(testsupport::kManager, id, returnWith(backKm, backFuel));
        QCOMPARE(s.outcome, outcome);
        QCOMPARE(s.reading, reading);
        QCOMPARE(s.failure.text, message);

        RentalContract stored;
        QCOMPARE(RentalService(m_f->db->db()).loadContract(id, &stored).outcome, Outcome::Done);
        QCOMPARE(stored.out.odometerKm, km(12000));
        QCOMPARE(stored.out.fuelEighths, std::optional<int>(6));
        QCOMPARE(stored.out.damage, QStringLiteral("左后门划痕"));
        if (outcome == Outcome::Done) {
            QCOMPARE(stored.status, QStringLiteral("归还"));
            QCOMPARE(stored.back.odometerKm, backKm);
            QCOMPARE(stored.back.fuelEighths, backFuel);
            QCOMPARE(stored.back.damage, QStringLiteral("前保险杠凹陷"));
        } else {
            QCOMPARE(stored.status, QStringLiteral("出租"));
            QVERIFY(!stored.back.odometerKm && !stored.back.fuelEighths);
            QCOMPARE(m_f->carStatus(RentalFixture::kPlate), QStringLiteral("使用中"));
        }
    }

    // Renting out (and correcting an open contract onto another car or customer) is refused
    // for wrong readings, a barred customer and a repair over the period.
    void rentOutRefusals_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("fuel above a full tank")
            << QStringLiteral("fuel 9") << Outcome::HandOverRefused
            << QStringLiteral("油量必须在 0 到 8 格之间!");
        QTest::newRow("negative odometer")
            << QStringLiteral("odometer -1") << Outcome::HandOverRefused
            << QStringLiteral("里程不能是负数!");
        QTest::newRow("barred customer with reason")
            << QStringLiteral("barred") << Outcome::CustomerBarred
            << QStringLiteral("客户 张三 110101199001011234 已被禁止租车,原因:拖欠租金");
        QTest::newRow("barred customer without reason")
            << QStringLiteral("barred, no reason") << Outcome::CustomerBarred
            << QStringLiteral("客户 张三 110101199001011234 已被禁止租车,原因:(未填写)");
        QTest::newRow("repair until the pick-up day")
            << QStringLiteral("repair 2024-06-07") << Outcome::CarInRepair
            << QStringLiteral(
                   "车辆 京A10001 维修至 2024-06-07,与租期 2024-06-07 10:00 至 "
                   "2024-06-10 10:00 重叠,不能出租!");
        QTest::newRow("flag cleared again")
            << QStringLiteral("cleared") << Outcome::Done << QString();
    }
    void rentOutRefusals() {
        QFETCH(QString, how);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        // An open contract from before the customer was barred or the car went in for repair.
        const qint64 openId = m_f->rentOut(RentalFixture::kOtherPlate);
        QVERIFY(openId > 0);
        RentalContract c = contractFor(*m_f, RentalFixture::kPlate);
        auto setCustomer = [&](const QVariant& flag, const QVariant& reason) {
            QVERIFY(m_f->db->exec(
                QStringLiteral("update {客户信息} set {禁止租车} = ?, {禁租原因} = ?"),
                {flag, reason}));
        };
        if (how == QLatin1String("fuel 9")) c.out.fuelEighths = 9;
        if (how == QLatin1String("odometer -1")) c.out.odometerKm = -1;
        if (how == QLatin1String("barred"))
            setCustomer(kCustomerBarred, QStringLiteral("拖欠租金"));
        if (how == QLatin1String("barred, no reason"))
            setCustomer(kCustomerBarred, QVariant(QMetaType::fromType<QString>()));
        if (how == QLatin1String("cleared")) setCustomer(QString(), QStringLiteral("已结清"));
        if (how.startsWith(QLatin1String("repair"))) {
            QVERIFY(m_f->db->exec(QStringLiteral("update {车辆信息} set {汽车状态} = ?, "
                                                 "{维修结束日期} = ? where {车牌号码} = ?"),
                                  {QStringLiteral("维修"), how.mid(7), RentalFixture::kPlate}));
        }
        const QString carBefore = m_f->carStatus(RentalFixture::kPlate);
        const RentalService::Status s =
            RentalService(m_f->db->db()).rentOut(testsupport::kManager, c);
        QCOMPARE(s.outcome, outcome);
        QCOMPARE(s.failure.text, message);
        QCOMPARE(m_f->contractCount(), qint64(outcome == Outcome::Done ? 2 : 1));
        if (outcome != Outcome::Done) QCOMPARE(m_f->carStatus(RentalFixture::kPlate), carBefore);

        if (outcome != Outcome::CustomerBarred && outcome != Outcome::CarInRepair) return;
        // Correcting the open contract asks only about a car or customer it did not have: the
        // barred customer's own contract can still be corrected, but it cannot move onto the car
        // under repair.
        RentalContract open;
        QCOMPARE(RentalService(m_f->db->db()).loadContract(openId, &open).outcome, Outcome::Done);
        if (outcome == Outcome::CarInRepair) open.plate = RentalFixture::kPlate;
        QCOMPARE(
            RentalService(m_f->db->db()).saveContract(testsupport::kManager, openId, open).outcome,
            outcome == Outcome::CarInRepair ? outcome : Outcome::Done);
        QCOMPARE(contractText(openId, "车牌ID"), RentalFixture::kOtherPlate);
    }

    // The repair period against a rental's period, as bookings will ask it too.
    void repairPeriod_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("repairEnd");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<bool>("refused");
        QTest::newRow("free car") << QStringLiteral("正常") << QStringLiteral("2024-06-20")
                                  << QDate(2024, 6, 7) << false;
        QTest::newRow("repair ends the day before")
            << QStringLiteral("维修") << QStringLiteral("2024-06-06") << QDate(2024, 6, 7) << false;
        QTest::newRow("repair ends on the first day")
            << QStringLiteral("维修") << QStringLiteral("2024-06-07") << QDate(2024, 6, 7) << true;
        QTest::newRow("repair ends within the period")
            << QStringLiteral("维修") << QStringLiteral("2024-06-09") << QDate(2024, 6, 7) << true;
        QTest::newRow("repair without an end date")
            << QStringLiteral("维修") << QString() << QDate(2024, 7, 1) << true;
    }
    void repairPeriod() {
        QFETCH(QString, status);
        QFETCH(QString, repairEnd);
        QFETCH(QDate, start);
        QFETCH(bool, refused);
        QVERIFY(m_f->db->exec(QStringLiteral("update {车辆信息} set {汽车状态} = ?, "
                                             "{维修结束日期} = ? where {车牌号码} = ?"),
                              {status, repairEnd.isEmpty() ? QVariant() : QVariant(repairEnd),
                               RentalFixture::kPlate}));
        const QDateTime from(start, QTime(9, 0));
        const Result<std::optional<QString>> answer =
            RentalRules(m_f->db->db()).repairRefusal(RentalFixture::kPlate, from, from.addDays(3));
        QVERIFY(answer.ok());
        QCOMPARE(answer->has_value(), refused);
        if (refused && !repairEnd.isEmpty()) QVERIFY(answer->value().contains(repairEnd));
    }

    // What three missing eighths cost at the price the setting holds.
    void fuelPriceSetting_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("unset") << QString() << qint64(0);
        QTest::newRow("price") << QStringLiteral("12.5") << qint64(3750);
        // 3 × 3.335 = 10.005: rounded once, not 3 × 3.34.
        QTest::newRow("rounded once, after the eighths") << QStringLiteral("3.335") << qint64(1001);
        QTest::newRow("no number") << QStringLiteral("abc") << qint64(0);
        QTest::newRow("negative") << QStringLiteral("-4") << qint64(0);
    }
    void fuelPriceSetting() {
        QFETCH(QString, stored);
        QFETCH(qint64, cents);
        QVERIFY(settings::WriteSetting(settings::kFuelPricePerEighth, stored).ok());
        const HandOver out{std::nullopt, 8, {}};
        const HandOver back{std::nullopt, 5, {}};
        QCOMPARE(handover::suggestedFuelCharge(out, back, handover::fuelPricePerEighth()).cents(),
                 cents);
        QVERIFY(settings::WriteSetting(settings::kFuelPricePerEighth, QString()).ok());
    }
};

QTEST_GUILESS_MAIN(TestRentalRules)
#include "TestRentalRules.moc"
