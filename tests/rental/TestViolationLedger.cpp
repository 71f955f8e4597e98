#include <QRandomGenerator>
#include <QtTest>
#include <memory>

#include "data/Database.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include "rental/DailyClose.h"
#include "rental/Ledger.h"
#include "rental/RentalFixture.h"
#include "rental/ReturnPricing.h"
#include "rental/ViolationHold.h"
#include "rental/Violations.h"
#include "support/TestSupport.h"

using testsupport::kClerk;
using testsupport::yuan;

namespace {

const QString kCash = QStringLiteral("现金");
const QString kWeChat = QStringLiteral("微信");

QDateTime at(int day, int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(2024, 6, day), QTime(hour, minute, second));
}

}  // namespace

class TestViolationLedger : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    Database& db() { return m_shop->db->db(); }

    // Rents `plate` out from `pickUp` for a day, priced as the editor prices it, collecting the
    // deposit the shop asks plus `extra`; the contract's ID.
    qint64 rentOut(const QString& plate, const QDateTime& pickUp, Money extra = {}) {
        RentalContract c = m_shop->weekendRental(plate);
        c.pickUp = pickUp;
        c.plannedReturn = pickUp.addDays(1);
        c.depositCollected.reset();
        c.paymentMethod = kWeChat;
        c = testsupport::pricedAsTheEditor(db(), c);
        c.depositCollected = *c.depositCollected + extra;
        qint64 id = -1;
        const RentalService::Status out = RentalService(db()).rentOut(kClerk, c, &id);
        if (!out) qWarning("rent-out: %s", qPrintable(out.failure.text));
        return id;
    }

    // Takes contract `id` back at `back` (its planned return when invalid) with other charges
    // that leave `refund` of its deposit to give back (negative: a top-up owed), keeping
    // `hold` back as the setting asks; the actual charge.
    Money takeBack(qint64 id, Money refund, Money hold = {}, ReturnHold* kept = nullptr,
                   const QDateTime& back = {}) {
        RentalContract c;
        if (!RentalService(db()).loadContract(id, &c)) return Money();
        ReturnRecord r;
        r.pickUp = c.pickUp;
        r.plannedReturn = c.plannedReturn;
        r.actualReturn = back.isValid() ? back : c.plannedReturn;
        r.paymentMethod = kCash;
        r.violationDeposit = hold;
        ReturnInput input;
        input.period = {c.plate, c.customer, c.mode, r.pickUp, r.actualReturn};
        input.depositCollected = c.depositCollected.value_or(Money());
        const Money rent = ReturnPricing(db()).quote(input).settlement.actualCharge;
        r.other = input.depositCollected - refund - rent;
        if (r.other < Money()) qWarning("no such refund: the rent alone is %s", qPrintable(rent.text()));
        input.charges.other = r.other;
        r.actualCharge = ReturnPricing(db()).quote(input).settlement.actualCharge;
        const RentalService::Status in = RentalService(db()).returnCar(kClerk, id, r, kept);
        if (!in) qWarning("return: %s", qPrintable(in.failure.text));
        return r.actualCharge;
    }

    qint64 addViolation(const QString& plate, const QDateTime& when, Money fine) {
        Violation v;
        v.plate = plate;
        v.at = when;
        v.place = QStringLiteral("长安街");
        v.act = QStringLiteral("超速");
        v.fine = fine;
        v.points = 3;
        const Result<qint64> id = ViolationService(db()).add(kClerk, v, at(30, 12));
        if (!id) qWarning("violation: %s", qPrintable(id.failure().text));
        return id ? *id : -1;
    }

    qint64 trailRows(const QString& action) {
        return m_shop->db
            ->scalar(QStringLiteral("select count(*) from {操作日志} where {操作} = ? and {管理员} = ?"),
                     {action, kClerk.name})
            .toLongLong();
    }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        m_shop->db->exec(QStringLiteral("update {客户信息} set {电话} = ?"),
                         {QStringLiteral("13800138000")});
    }
    void cleanup() { m_shop.reset(); }

    // A returned rental from the 3rd 09:00:00 to the 5th 18:00:00, an open one from the 8th
    // 10:00:00; "now" is the 30th at noon.
    void matchesTheRentalAtItsEdges_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<int>("rental");  // 0: none, 1: the returned one, 2: the open one
        QTest::newRow("a second before pick-up") << at(3, 8, 59, 59) << 0;
        QTest::newRow("the pick-up second") << at(3, 9) << 1;
        QTest::newRow("inside") << at(4, 15, 30) << 1;
        QTest::newRow("the return second") << at(5, 18) << 1;
        QTest::newRow("a second after the return") << at(5, 18, 0, 1) << 0;
        QTest::newRow("between the rentals") << at(7, 12) << 0;
        QTest::newRow("open rental's pick-up second") << at(8, 10) << 2;
        QTest::newRow("open rental, up to now") << at(30, 12) << 2;
        QTest::newRow("open rental, after now") << at(30, 12, 0, 1) << 0;
    }
    void matchesTheRentalAtItsEdges() {
        QFETCH(QDateTime, when);
        QFETCH(int, rental);
        const qint64 returned = rentOut(RentalFixture::kPlate, at(3, 9));
        takeBack(returned, yuan(100), {}, nullptr, at(5, 18));
        const qint64 open = rentOut(RentalFixture::kPlate, at(8, 10));
        // Another car's rental over the same days is never the match.
        takeBack(rentOut(RentalFixture::kOtherPlate, at(1, 9)), yuan(100), {}, nullptr, at(29, 9));
        const Result<std::optional<RentalMatch>> match =
            ViolationService(db()).findRental(RentalFixture::kPlate, when, at(30, 12));
        QVERIFY2(match, qPrintable(match.failure().text));
        QCOMPARE(match->has_value(), rental != 0);
        if (rental == 0) return;
        QCOMPARE((*match)->contractId, rental == 1 ? returned : open);
        QCOMPARE((*match)->customerName, QStringLiteral("张三"));
        QCOMPARE((*match)->phone, QStringLiteral("13800138000"));
    }

    void registersAndChangesStateWithTrail() {
        const qint64 contract = rentOut(RentalFixture::kPlate, at(3, 9));
        takeBack(contract, yuan(100), {}, nullptr, at(5, 18));
        const qint64 id = addViolation(RentalFixture::kPlate, at(4, 8), yuan(200));
        const qint64 shops = addViolation(RentalFixture::kPlate, at(6, 8), yuan(100));
        QCOMPARE(m_shop->db->scalar(QStringLiteral("select {合同ID} from {违章记录} where {ID} = ?"), {id})
                     .toLongLong(),
                 contract);
        QVERIFY(m_shop->db->scalar(QStringLiteral("select {合同ID} from {违章记录} where {ID} = ?"),
                                   {shops})
                    .isNull());
        QCOMPARE(m_shop->db->scalar(QStringLiteral("select {处理状态} from {违章记录} where {ID} = ?"), {id})
                     .toString(),
                 QStringLiteral("待处理"));
        QVERIFY(ViolationService(db()).setState(kClerk, id, QStringLiteral("已转客户")));
        QVERIFY(!ViolationService(db()).setState(kClerk, id, QStringLiteral("作废")));
        QCOMPARE(m_shop->db->scalar(QStringLiteral("select {处理状态} from {违章记录} where {ID} = ?"), {id})
                     .toString(),
                 QStringLiteral("已转客户"));
        QCOMPARE(trailRows(QStringLiteral("违章登记")), 2);
        QCOMPARE(trailRows(QStringLiteral("违章处理")), 1);
        // A violation in the future is no report.
        Violation later;
        later.plate = RentalFixture::kPlate;
        later.at = at(30, 13);
        QVERIFY(!ViolationService(db()).add(kClerk, later, at(30, 12)));
    }

    // The refund the return leaves decides the hold, never more than the setting; at the release
    // the fines of the contract are taken off the hold.
    void holdsAndReleases_data() {
        QTest::addColumn<double>("refund");  // negative: a top-up
        QTest::addColumn<double>("setting");
        QTest::addColumn<double>("fines");
        QTest::addColumn<double>("kept");
        QTest::addColumn<double>("refunded");  // at the release
        QTest::addColumn<double>("owed");      // at the release
        QTest::newRow("no fines") << 800.0 << 500.0 << 0.0 << 500.0 << 500.0 << 0.0;
        QTest::newRow("fines below the hold") << 800.0 << 500.0 << 200.0 << 500.0 << 300.0 << 0.0;
        QTest::newRow("fines above the hold") << 800.0 << 500.0 << 650.5 << 500.0 << 0.0 << 150.5;
        QTest::newRow("refund smaller than the hold")
            << 200.0 << 500.0 << 0.0 << 200.0 << 200.0 << 0.0;
        QTest::newRow("a top-up, no hold") << -300.0 << 500.0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("no setting, no hold") << 800.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void holdsAndReleases() {
        QFETCH(double, refund);
        QFETCH(double, setting);
        QFETCH(double, fines);
        QFETCH(double, kept);
        QFETCH(double, refunded);
        QFETCH(double, owed);
        ReturnHold hold;
        const qint64 id = rentOut(RentalFixture::kPlate, at(3, 9));
        const Money charge = takeBack(id, yuan(refund), yuan(setting), &hold, at(5, 18));
        QCOMPARE(hold.amount, yuan(kept));
        HoldService holds(db());
        const Result<std::optional<Hold>> stored = holds.holdOf(id);
        QVERIFY(stored);
        QCOMPARE(stored->has_value(), kept > 0);
        if (kept == 0) {
            QCOMPARE(holds.release(kClerk, id, kCash, at(30, 9)).outcome,
                     HoldService::Outcome::NotFound);
            QCOMPARE(*ledger::contractTotal(db(), id), charge);
            return;
        }
        QCOMPARE(hold.due, QDate(2024, 7, 5));
        QCOMPARE((*stored)->due, hold.due);
        QCOMPARE(holds.dueBy(QDate(2024, 7, 4))->size(), 0);
        QCOMPARE(holds.dueBy(QDate(2024, 7, 5))->size(), 1);
        if (fines > 0) {
            addViolation(RentalFixture::kPlate, at(4, 8), yuan(fines));
            // One the customer dealt with is no charge of the shop's.
            const qint64 theirs = addViolation(RentalFixture::kPlate, at(4, 9), yuan(1000));
            QVERIFY(ViolationService(db()).setState(kClerk, theirs, QStringLiteral("客户已处理")));
        }
        HoldRelease settled;
        const HoldService::Status released = holds.release(kClerk, id, kCash, at(30, 9), &settled);
        QVERIFY2(released, qPrintable(released.failure.text));
        QCOMPARE(settled.held, yuan(kept));
        QCOMPARE(settled.refunded(), yuan(refunded));
        QCOMPARE(settled.owed(), yuan(owed));
        QCOMPARE(holds.dueBy(QDate(2024, 7, 5))->size(), 0);
        // After the release the ledger holds what the customer paid in all: the charge and the
        // fines.
        QCOMPARE(*ledger::contractTotal(db(), id), charge + yuan(fines));
        QCOMPARE(trailRows(QStringLiteral("退还违章押金")), 1);
        QCOMPARE(holds.release(kClerk, id, kCash, at(30, 9)).outcome,
                 HoldService::Outcome::AlreadyReleased);
    }

    // A fine that is no amount stops the release, naming its violation, and nothing is written:
    // counted as none it would refund what the shop has to pay.
    void unreadableFineStopsTheRelease() {
        const qint64 id = rentOut(RentalFixture::kPlate, at(3, 9));
        const Money charge = takeBack(id, yuan(800), yuan(500), nullptr, at(5, 18));
        const Money paidIn = *ledger::contractTotal(db(), id);
        addViolation(RentalFixture::kPlate, at(4, 8), yuan(100));
        const qint64 bad = addViolation(RentalFixture::kPlate, at(4, 9, 30), yuan(200));
        // A number every backend's column holds and no till does.
        QVERIFY(m_shop->db->exec(
            QStringLiteral("update {违章记录} set {罚款金额} = ? where {ID} = ?"), {1e300, bad}));
        const QString expected = HoldService::kUnreadableFineMessage.arg(
            QStringLiteral("2024-06-04 09:30"), QStringLiteral("长安街"), QStringLiteral("1e+300"));

        HoldService holds(db());
        const Result<Money> fines = holds.finesOf(id);
        QVERIFY(!fines);
        QCOMPARE(fines.failure().text, expected);
        const HoldService::Status released = holds.release(kClerk, id, kCash, at(30, 9));
        QCOMPARE(released.outcome, HoldService::Outcome::UnreadableFine);
        QCOMPARE(released.failure.text, expected);
        const Result<std::optional<Hold>> hold = holds.holdOf(id);
        QVERIFY(hold && *hold);
        QCOMPARE((*hold)->state, schema::kHoldKept);
        QVERIFY(!(*hold)->released.isValid());
        QCOMPARE(*ledger::contractTotal(db(), id), paidIn);
        QCOMPARE(trailRows(QStringLiteral("退还违章押金")), 0);

        // Put right, the fine is taken off as any other.
        QVERIFY(m_shop->db->exec(
            QStringLiteral("update {违章记录} set {罚款金额} = ? where {ID} = ?"), {200.0, bad}));
        HoldRelease settled;
        QVERIFY(holds.release(kClerk, id, kCash, at(30, 9), &settled));
        QCOMPARE(settled.fines, yuan(300));
        QCOMPARE(settled.refunded(), yuan(200));
        QCOMPARE(*ledger::contractTotal(db(), id), charge + yuan(300));
    }

    // Desks release the same holds at once: each hold is released by one desk, once.
    void desksReleaseEachHoldOnce() {
        QList<qint64> contracts;
        QList<Money> charges;
        for (int i = 0; i < 4; ++i) {
            contracts << rentOut(RentalFixture::kPlate, at(1 + i * 2, 9));
            charges << takeBack(contracts.last(), yuan(800), yuan(500));
        }
        constexpr int kDesks = 4;
        QAtomicInt done, again, other;
        const QStringList errors = testsupport::runDesksTogether(
            m_shop->db->settings(), kDesks, [&](Database& desk, int) {
                HoldService holds(desk);
                for (const qint64 id : contracts) {
                    HoldService::Status s = holds.release(kClerk, id, kCash, at(30, 9));
                    while (s.outcome == HoldService::Outcome::Busy)
                        s = holds.release(kClerk, id, kCash, at(30, 9));
                    if (s) done.fetchAndAddRelaxed(1);
                    else if (s.outcome == HoldService::Outcome::AlreadyReleased)
                        again.fetchAndAddRelaxed(1);
                    else other.fetchAndAddRelaxed(1);
                }
            });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(done.loadRelaxed(), int(contracts.size()));
        QCOMPARE(again.loadRelaxed(), int(contracts.size()) * (kDesks - 1));
        QCOMPARE(other.loadRelaxed(), 0);
        QCOMPARE(m_shop->db
                     ->scalar(QStringLiteral("select count(*) from {收付款记录} where {类型} = ?"),
                              {QStringLiteral("违章押金退还")})
                     .toLongLong(),
                 contracts.size());
        for (int i = 0; i < contracts.size(); ++i)
            QCOMPARE(*ledger::contractTotal(db(), contracts.at(i)), charges.at(i));
    }

    void moneyNeedsAMethod() {
        RentalContract c = m_shop->weekendRental();
        c.paymentMethod.clear();
        QCOMPARE(RentalService(db()).rentOut(kClerk, c).outcome,
                 RentalService::Outcome::NoPaymentMethod);
        QCOMPARE(m_shop->contractCount(), 0);
        QCOMPARE(HoldService(db()).release(kClerk, 1, QString(), at(30, 9)).outcome,
                 HoldService::Outcome::NoMethod);
    }

    // Over random rent-outs and returns the ledger of each contract adds up, to the cent, to
    // what its writes moved: the deposit in, then the top-up in or the refund out less the hold,
    // so the till keeps the charge and the hold.
    void ledgerAddsUpPerContract() {
        QRandomGenerator random(20240607);
        QHash<qint64, Money> moved;
        QDateTime day = at(1, 9);
        for (int i = 0; i < 24; ++i) {
            const QString plate = i % 2 ? RentalFixture::kOtherPlate : RentalFixture::kPlate;
            const qint64 id = rentOut(plate, day, Money::fromCents(random.bounded(0, 300000)));
            QVERIFY(id > 0);
            const Money deposit = *ledger::contractTotal(db(), id);
            if (i >= 22) {  // still out
                moved[id] = deposit;
                continue;
            }
            // Anything from a top-up of 1500 to a refund of 1500.
            const Money refund = Money::fromCents(random.bounded(-150000, 150000));
            const Money setting = Money::fromCents(random.bounded(0, 2) * random.bounded(1, 80000));
            ReturnHold hold;
            const Money charge = takeBack(id, refund, setting, &hold);
            QCOMPARE(hold.amount, refund > Money() ? (setting < refund ? setting : refund) : Money());
            moved[id] = charge + hold.amount;
            day = day.addDays(1);
        }
        for (auto it = moved.begin(); it != moved.end(); ++it)
            QCOMPARE(*ledger::contractTotal(db(), it.key()), *it);
    }

    void dailyCloseTotalsTheDesk() {
        const qint64 first = rentOut(RentalFixture::kPlate, at(3, 9));
        const qint64 second = rentOut(RentalFixture::kOtherPlate, at(3, 9));
        const Money deposits = *ledger::contractTotal(db(), first) + *ledger::contractTotal(db(), second);
        takeBack(first, yuan(800), yuan(500));
        takeBack(second, yuan(-100));
        const Result<DailyClose> close = dailyClose(db(), QDate::currentDate(), kClerk.name);
        QVERIFY2(close, qPrintable(close.failure().text));
        QCOMPARE(close->rentOuts, 2);
        QCOMPARE(close->returns, 2);
        // In by WeChat: the deposits; by cash: the top-up of 100 and the refund of 800 less the
        // 500 kept.
        QCOMPARE(close->byMethod.size(), 2);
        QCOMPARE(close->byMethod.at(0).name, kCash);
        QCOMPARE(close->byMethod.at(0).amount, yuan(100 - 800 + 500));
        QCOMPARE(close->byMethod.at(1).name, kWeChat);
        QCOMPARE(close->byMethod.at(1).amount, deposits);
        QStringList types;
        for (const DailyClose::Line& line : close->byType) types << line.name;
        QCOMPARE(types, (QStringList{QStringLiteral("押金"), QStringLiteral("补交"),
                                     QStringLiteral("退款"), QStringLiteral("违章押金留存")}));
        QCOMPARE(close->total, deposits + yuan(100 - 800 + 500));
        const Result<DailyClose> other = dailyClose(db(), QDate::currentDate(), QStringLiteral("admin"));
        QVERIFY(other);
        QCOMPARE(other->rentOuts, 0);
        QCOMPARE(other->total, Money());
        QCOMPARE(dailyClose(db(), QDate::currentDate().addDays(-1), kClerk.name)->total, Money());
    }

    void holdSettingIsReadOrRefused() {
        QVERIFY(settings::WriteSetting(HoldSetting::kAmountKey, QStringLiteral("300")));
        QVERIFY(settings::WriteSetting(HoldSetting::kDaysKey, QString()));
        Result<HoldSetting> s = HoldSetting::read();
        QVERIFY(s);
        QCOMPARE(s->amount, yuan(300));
        QCOMPARE(s->days, 30);
        QVERIFY(settings::WriteSetting(HoldSetting::kDaysKey, QStringLiteral("一个月")));
        s = HoldSetting::read();
        QVERIFY(!s);
        QVERIFY(s.failure().text.contains(settings::settingsFilePath()));
        QVERIFY(s.failure().text.contains(HoldSetting::kDaysKey));
        QVERIFY(settings::WriteSetting(HoldSetting::kDaysKey, QString()));
        QVERIFY(settings::WriteSetting(HoldSetting::kAmountKey, QString()));
    }
};

QTEST_GUILESS_MAIN(TestViolationLedger)
#include "TestViolationLedger.moc"
