#include <QtTest>

#include "booking/BookingService.h"
#include "data/Database.h"
#include "rental/RentalFixture.h"
#include "rental/RentalService.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

using Outcome = RentalService::Outcome;
Q_DECLARE_METATYPE(RentalService::Outcome)

namespace {

// Hours from the fixture's Friday 10:00.
QDateTime at(int hours) {
    return RentalFixture::friday().addSecs(qint64(hours) * 3600);
}

struct Shop : RentalFixture {
    QString otherCustomer;

    Shop() {
        db->addCustomer(QStringLiteral("李四"), QStringLiteral("110101198505052345"),
                        QStringLiteral("金卡"));
        otherCustomer =
            db->customerText(QStringLiteral("李四"), QStringLiteral("110101198505052345"));
    }

    qint64 book(const QString& plate, const QString& who, int fromHour, int toHour) {
        Booking b;
        b.plate = plate;
        b.customer = who;
        b.mode = schema::kModeDaily;
        b.start = at(fromHour);
        b.end = at(toHour);
        qint64 id = -1;
        const BookingService::Status booked = BookingService(db->db(), &RentalFixture::weekBefore)
                                                  .book(testsupport::kManager, b, &id);
        return booked ? id : -1;
    }

    QString bookingState(qint64 id) {
        return db->scalar(QStringLiteral("select {预订状态} from {预订信息} where {ID} = ?"), {id})
            .toString();
    }
};

// The fixture's Friday-to-Monday rental (hours 0..72) for 张三.
RentalContract rentalFor(const QString& customer, bool plannedReturn = true) {
    RentalContract c;
    c.contractNo = QStringLiteral("2024060710000067");
    c.plate = RentalFixture::kPlate;
    c.customer = customer;
    c.mode = schema::kModeDaily;
    c.pickUp = at(0);
    if (plannedReturn) c.plannedReturn = at(72);
    c.documents = QStringLiteral("是");
    c.fee = testsupport::yuan(720);
    c.depositCollected = testsupport::yuan(2720);
    c.paymentMethod = QStringLiteral("现金");
    return c;
}

}  // namespace

class TestBookingRentOut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void rentOutAgainstBookings_data();
    void rentOutAgainstBookings();
    void correctionMeetsBookings_data();
    void correctionMeetsBookings();
    void freeUntil_data();
    void freeUntil();
};

// A booking of the car, then the Friday-to-Monday rental of it for 张三.
void TestBookingRentOut::rentOutAgainstBookings_data() {
    QTest::addColumn<bool>("otherCustomer");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("closedAs");  // empty: the booking stays open
    QTest::addColumn<bool>("fulfil");       // the rental is to fulfil the booking
    QTest::addColumn<bool>("plannedReturn");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("messageHas");

    const QString from24 = QStringLiteral("2024-06-08 10:00 至 2024-06-09 10:00");
    QTest::newRow("other's inside: free until it starts")
        << true << 24 << 48 << QString() << false << true << Outcome::Booked
        << from24 + QStringLiteral(" 已被其他客户预订,不能出租!请在 2024-06-08 10:00 之前还车。");
    QTest::newRow("other's across the pick-up")
        << true << -24 << 1 << QString() << false << true << Outcome::Booked
        << QStringLiteral("2024-06-06 10:00 至 2024-06-07 11:00 已被其他客户预订,不能出租!");
    QTest::newRow("other's across the return")
        << true << 71 << 96 << QString() << false << true << Outcome::Booked
        << QStringLiteral("2024-06-10 09:00");
    QTest::newRow("other's long after, no planned return")
        << true << 1000 << 1024 << QString() << false << false << Outcome::Booked
        << QStringLiteral("2024-07-19 02:00");
    QTest::newRow("other's ends as the rental starts")
        << true << -24 << 0 << QString() << false << true << Outcome::Done << QString();
    QTest::newRow("other's starts as the rental ends")
        << true << 72 << 96 << QString() << false << true << Outcome::Done << QString();
    QTest::newRow("other's cancelled") << true << 24 << 48 << schema::kBookingCancelled << false
                                       << true << Outcome::Done << QString();
    QTest::newRow("other's done") << true << 24 << 48 << schema::kBookingDone << false << true
                                  << Outcome::Done << QString();
    QTest::newRow("own overlapping: asked")
        << false << 24 << 96 << QString() << false << true << Outcome::OwnBooking
        << QStringLiteral(
               "该客户已预订车辆 京A10001(预订 %1,2024-06-08 10:00 至 2024-06-11 10:00)");
    QTest::newRow("own, fulfilled")
        << false << 0 << 72 << QString() << true << true << Outcome::Done << QString();
    QTest::newRow("other's, fulfilled by a changed customer")
        << true << 0 << 72 << QString() << true << true << Outcome::Done << QString();
    QTest::newRow("fulfilling one cancelled meanwhile")
        << false << 0 << 72 << schema::kBookingCancelled << true << true << Outcome::BookingClosed
        << QStringLiteral("预订 %1 已被其他柜台完成或取消,合同未保存!");
}

void TestBookingRentOut::rentOutAgainstBookings() {
    QFETCH(bool, otherCustomer);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, closedAs);
    QFETCH(bool, fulfil);
    QFETCH(bool, plannedReturn);
    QFETCH(Outcome, outcome);
    QFETCH(QString, messageHas);

    Shop shop;
    const qint64 booking = shop.book(RentalFixture::kPlate,
                                     otherCustomer ? shop.otherCustomer : shop.customer, from, to);
    QVERIFY(booking > 0);
    // Another car's booking over the same period never matters.
    QVERIFY(shop.book(RentalFixture::kOtherPlate, shop.otherCustomer, 0, 72) > 0);
    BookingService bookings(shop.db->db(), &RentalFixture::weekBefore);
    if (closedAs == schema::kBookingCancelled)
        QVERIFY(bookings.cancel(testsupport::kManager, booking));
    if (closedAs == schema::kBookingDone)
        QVERIFY(bookings.markDone(testsupport::kManager, booking));

    qint64 id = -1;
    const RentalService::Status status =
        RentalService(shop.db->db())
            .rentOut(testsupport::kManager, rentalFor(shop.customer, plannedReturn), &id,
                     fulfil ? QList<qint64>{booking} : QList<qint64>{});
    QCOMPARE(status.outcome, outcome);
    const QString expectedState = !closedAs.isEmpty() ? closedAs
                                  : fulfil && status  ? schema::kBookingDone
                                                      : schema::kBookingOpen;
    QCOMPARE(shop.bookingState(booking), expectedState);
    if (status) {
        QVERIFY(id > 0);
        QCOMPARE(shop.contractCount(), 1);
        QCOMPARE(shop.carStatus(RentalFixture::kPlate), schema::kCarInUse);
        return;
    }
    // Nothing of the rental is stored, and the message names the booking and its period.
    QCOMPARE(status.booking, booking);
    const QString wanted =
        messageHas.contains(QLatin1String("%1")) ? messageHas.arg(booking) : messageHas;
    QVERIFY2(status.failure.text.contains(wanted), qPrintable(status.failure.text));
    QVERIFY2(status.failure.text.contains(QString::number(booking)),
             qPrintable(status.failure.text));
    QCOMPARE(shop.contractCount(), 0);
    QCOMPARE(shop.carStatus(RentalFixture::kPlate), schema::kCarAvailable);
}

// The Friday-to-Monday contract is out when a booking from Monday to Tuesday is made; then the
// contract's planned return is corrected.
void TestBookingRentOut::correctionMeetsBookings_data() {
    QTest::addColumn<bool>("otherCustomer");
    QTest::addColumn<bool>("returned");  // the contract was closed before the correction
    QTest::addColumn<int>("newReturn");
    QTest::addColumn<bool>("fulfil");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<double>("rent");  // the corrected terms as the editor prices them

    QTest::newRow("other's, into it") << true << false << 80 << false << Outcome::Booked << 720.0;
    QTest::newRow("other's, up to it") << true << false << 72 << false << Outcome::Done << 720.0;
    // To Tuesday: two weekend days and two others, at 90 %.
    QTest::newRow("own, into it") << false << false << 96 << false << Outcome::OwnBooking << 900.0;
    QTest::newRow("own, fulfilled") << false << false << 96 << true << Outcome::Done << 900.0;
    QTest::newRow("returned contract") << true << true << 80 << false << Outcome::Done << 720.0;
}

void TestBookingRentOut::correctionMeetsBookings() {
    QFETCH(bool, otherCustomer);
    QFETCH(bool, returned);
    QFETCH(int, newReturn);
    QFETCH(bool, fulfil);
    QFETCH(Outcome, outcome);
    QFETCH(double, rent);

    Shop shop;
    const qint64 id = shop.rentOut();
    QVERIFY(id > 0);
    const qint64 booking = shop.book(RentalFixture::kPlate,
                                     otherCustomer ? shop.otherCustomer : shop.customer, 72, 96);
    QVERIFY(booking > 0);
    if (returned)
        QVERIFY(shop.db->exec(QStringLiteral("update {汽车租赁信息} set {合同状态} = ?"),
                              {schema::kContractReturned}));
    RentalContract c = rentalFor(shop.customer);
    c.plannedReturn = at(newReturn);
    c.fee = testsupport::yuan(rent);
    c.depositCollected = testsupport::yuan(2000 + rent);
    const RentalService::Status status =
        RentalService(shop.db->db())
            .saveContract(testsupport::kManager, id, c,
                          fulfil ? QList<qint64>{booking} : QList<qint64>{});
    QCOMPARE(status.outcome, outcome);
    QCOMPARE(shop.contractValue(id, QStringLiteral("还车时间")).toDateTime(),
             status ? at(newReturn) : at(72));
    QCOMPARE(shop.bookingState(booking),
             fulfil && status ? schema::kBookingDone : schema::kBookingOpen);
    if (!status) QCOMPARE(status.booking, booking);
}

// What the editor says for a rental of the car from Friday 10:00.
void TestBookingRentOut::freeUntil_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("expected");  // %1: the booking's ID

    QTest::newRow("none before the pick-up") << -48 << 0 << false << QString();
    QTest::newRow("from tomorrow")
        << 24 << 48 << false << QStringLiteral("该车已被预订,2024-06-08 10:00 之前必须还车。");
    QTest::newRow("from the pick-up itself")
        << 0 << 24 << false
        << QStringLiteral("该车自 2024-06-07 10:00 至 2024-06-08 10:00 已被预订(预订 %1)。");
    QTest::newRow("held at the pick-up")
        << -2 << 3 << false
        << QStringLiteral("该车自 2024-06-07 08:00 至 2024-06-07 13:00 已被预订(预订 %1)。");
    QTest::newRow("cancelled") << 24 << 48 << true << QString();
}

void TestBookingRentOut::freeUntil() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, cancelled);
    QFETCH(QString, expected);

    Shop shop;
    const qint64 booking = shop.book(RentalFixture::kPlate, shop.otherCustomer, from, to);
    QVERIFY(booking > 0);
    // A later booking is not the one the clerk must know about.
    QVERIFY(shop.book(RentalFixture::kPlate, shop.otherCustomer, 100, 120) > 0);
    BookingService service(shop.db->db(), &RentalFixture::weekBefore);
    if (cancelled) QVERIFY(service.cancel(testsupport::kManager, booking));
    const Result<QString> text = service.freeUntilText(RentalFixture::kPlate, at(0));
    QVERIFY(text);
    if (expected.isEmpty())
        QCOMPARE(*text, QStringLiteral("该车已被预订,2024-06-11 14:00 之前必须还车。"));
    else
        QCOMPARE(*text, expected.arg(booking));
    const Result<QString> free = service.freeUntilText(RentalFixture::kOtherPlate, at(0));
    QVERIFY(free);
    QCOMPARE(*free, QString());
}

QTEST_GUILESS_MAIN(TestBookingRentOut)
#include "TestBookingRentOut.moc"
