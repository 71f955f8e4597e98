// Eight desks, each with its own connection, book and rent out five cars at once for periods that
// often overlap. Whichever desk comes second for a car and an hour is told what holds it;
// afterwards no car has two open bookings that share an hour, nor a booking inside one of its
// open contracts.
#include <QRandomGenerator>
#include <QTest>
#include <vector>

#include "booking/BookingService.h"
#include "data/Database.h"
#include "rental/RentalService.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

namespace {

constexpr int kDesks = 8;
constexpr int kAttempts = 200;  // over all desks
constexpr int kCars = 5;

const QDateTime kFirstDay(QDate(2024, 6, 7), QTime(0, 0));

struct DeskTally {
    int done = 0;
    int refused = 0;
    int rentOuts = 0;    // of done: contracts stored
    QStringList others;  // anything but stored or refused with the holder's name
};

}  // namespace

class TestConcurrentBookings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void eightDesksFiveCars();
};

void TestConcurrentBookings::eightDesksFiveCars() {
    TestDatabase tdb;
    QStringList plates;
    for (int i = 1; i <= kCars; ++i) {
        plates << QStringLiteral("京C%1").arg(i, 4, 10, QLatin1Char('0'));
        tdb.addCar(plates.last());
    }
    tdb.addMemberType(QStringLiteral("普通"), 1.0);
    for (int d = 1; d <= kDesks; ++d)
        tdb.addCustomer(QStringLiteral("柜台%1的客户").arg(d), QString::number(d),
                        QStringLiteral("普通"));
    // The first car is out for the first two days.
    RentalContract c;
    c.contractNo = QStringLiteral("2024060700000001");
    c.plate = plates.first();
    c.mode = schema::kModeDaily;
    c.pickUp = kFirstDay.addSecs(8 * 3600);
    c.plannedReturn = c.pickUp.addDays(2);
    c.customer = tdb.customerText(QStringLiteral("柜台1的客户"), QStringLiteral("1"));
    QVERIFY(RentalService(tdb.db()).rentOut(testsupport::kManager,
                                            testsupport::pricedAsTheEditor(tdb.db(), c)));

    std::vector<DeskTally> tallies(kDesks);
    const QStringList connectErrors =
        testsupport::runDesksTogether(tdb.settings(), kDesks, [&](Database& db, int d) {
            BookingService service(db, [] { return kFirstDay; });
            RentalService rentals(db);
            QRandomGenerator random(quint32(2000 + d));
            for (int i = d; i < kAttempts; i += kDesks) {
                // Thirty days, whole hours, one to three days long: many periods overlap.
                Booking b;
                b.plate = plates.at(int(random.bounded(quint32(kCars))));
                b.mode = schema::kModeDaily;
                b.start = kFirstDay.addSecs(qint64(random.bounded(720)) * 3600);
                b.end = b.start.addSecs(qint64(24 + random.bounded(48)) * 3600);
                if (i % 4 == 3) {
                    // Now and then the desk rents the car out over that period instead.
                    RentalContract r;
                    r.contractNo = QStringLiteral("20240607%1%2")
                                       .arg(d, 2, 10, QLatin1Char('0'))
                                       .arg(i, 6, 10, QLatin1Char('0'));
                    r.plate = b.plate;
                    r.customer = tdb.customerText(QStringLiteral("柜台%1的客户").arg(d + 1),
                                                  QString::number(d + 1));
                    r.mode = schema::kModeDaily;
                    r.pickUp = b.start;
                    r.plannedReturn = b.end;
                    const RentalService::Status s = rentals.rentOut(
                        testsupport::kManager, testsupport::pricedAsTheEditor(db, r));
                    using O = RentalService::Outcome;
                    if (s) {
                        ++tallies[d].done;
                        ++tallies[d].rentOuts;
                    } else if (s.outcome == O::CarTaken || s.outcome == O::Booked ||
                               s.outcome == O::OpenContract) {
                        ++tallies[d].refused;
                    } else {
                        tallies[d].others << s.failure.text;
                    }
                    continue;
                }
                const BookingService::Status s =
                    service.book(Actor{QStringLiteral("柜台%1").arg(d + 1), Role::Clerk}, b);
                if (s) {
                    ++tallies[d].done;
                } else if (s.outcome == BookingService::Outcome::Conflict &&
                           (s.failure.text.startsWith(QStringLiteral("该时段与预订")) ||
                            s.failure.text.startsWith(QStringLiteral("该时段与合同")))) {
                    ++tallies[d].refused;
                } else {
                    tallies[d].others << s.failure.text;
                }
            }
        });
    QVERIFY2(connectErrors.isEmpty(), qPrintable(connectErrors.join(QLatin1Char('\n'))));

    DeskTally total;
    for (const DeskTally& t : tallies) {
        total.done += t.done;
        total.refused += t.refused;
        total.rentOuts += t.rentOuts;
        total.others += t.others;
    }
    const int overlapping =
        tdb.scalar(
               QStringLiteral("select count(*) from {预订信息} a join {预订信息} b "
                              "on b.{车牌ID} = a.{车牌ID} and b.{ID} > a.{ID} "
                              "where a.{预订状态} = ? and b.{预订状态} = ? "
                              "and a.{租车时间} < b.{还车时间} and b.{租车时间} < a.{还车时间}"),
               {schema::kBookingOpen, schema::kBookingOpen})
            .toInt();
    const int insideContract =
        tdb.scalar(QStringLiteral("select count(*) from {预订信息} a join {汽车租赁信息} r "
                                  "on r.{车牌ID} = a.{车牌ID} where r.{合同状态} = ? "
                                  "and a.{预订状态} = ? and a.{租车时间} < r.{还车时间} "
                                  "and r.{租车时间} < a.{还车时间}"),
                   {schema::kContractOpen, schema::kBookingOpen})
            .toInt();
    const int stored = tdb.scalar(QStringLiteral("select count(*) from {预订信息}")).toInt() +
                       tdb.scalar(QStringLiteral("select count(*) from {汽车租赁信息}")).toInt() -
                       1;  // the first car's contract from before
    const int firstCar =
        tdb.scalar(QStringLiteral("select count(*) from {预订信息} where {车牌ID} = ?"),
                   {plates.first()})
            .toInt();
    qInfo(
        "bookings on %s: %d desks, %d attempts over %d cars: %d stored (%d rent-outs, %d "
        "bookings of the first car), %d refused, %d other outcomes, %d overlapping pairs, %d "
        "inside a contract",
        qPrintable(TestDatabase::backendName()), kDesks, kAttempts, kCars, total.done,
        total.rentOuts, firstCar, total.refused, int(total.others.size()), overlapping,
        insideContract);
    QVERIFY2(total.others.isEmpty(), qPrintable(total.others.mid(0, 5).join(QLatin1Char('\n'))));
    QCOMPARE(total.done + total.refused, kAttempts);
    QCOMPARE(stored, total.done);
    QCOMPARE(overlapping, 0);
    QCOMPARE(insideContract, 0);
    // The desks did collide, and did get bookings through.
    QVERIFY(total.refused > 0);
    QVERIFY(total.done > kCars);
}

QTEST_GUILESS_MAIN(TestConcurrentBookings)
#include "TestConcurrentBookings.moc"
