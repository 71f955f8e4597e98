#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest>
#include <memory>

#include "audit/AuditLog.h"
#include "booking/BookingService.h"
#include "data/Database.h"
#include "rental/RentalFixture.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

using Outcome = BookingService::Outcome;
Q_DECLARE_METATYPE(BookingService::Outcome)

namespace {

// Hours from the fixture's Friday 10:00.
QDateTime at(int hours) {
    return RentalFixture::friday().addSecs(qint64(hours) * 3600);
}

Booking bookingOf(const QString& plate, int fromHour, int toHour, const QString& customer = {}) {
    Booking b;
    b.plate = plate;
    b.customer = customer;
    b.mode = schema::kModeDaily;
    b.start = at(fromHour);
    b.end = at(toHour);
    b.createdBy = QStringLiteral("not the actor");  // the service takes the actor's name
    return b;
}

// The newest row of the audit trail, by column; empty when there is none.
QVariantMap lastLogRow(TestDatabase& db) {
    const Result<Recordset> rs = db.db().OpenRecordset(
        QStringLiteral("select {操作}, {数据表}, {记录ID}, {变更内容} from {操作日志} "
                       "order by {ID} desc"));
    QVariantMap row;
    if (!rs || rs->isEmpty()) return row;
    for (const char* column : {"操作", "数据表", "记录ID", "变更内容"})
        row.insert(QString::fromUtf8(column), rs->value(0, QString::fromUtf8(column)));
    return row;
}

qint64 logRows(TestDatabase& db) {
    return db.scalar(QStringLiteral("select count(*) from {操作日志}")).toLongLong();
}

}  // namespace

class TestBookingService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void overlapRules_data();
    void overlapRules();
    void refusesIncompleteBookings_data();
    void refusesIncompleteBookings();
    void cancelAndDone();
    void startMustNotBePast_data();
    void startMustNotBePast();
    void everyWriteIsLogged_data();
    void everyWriteIsLogged();
    void refusedWritesLeaveNoLog();
    void databaseRuleKeepsOpenBookingsApart();
    void writerThatSkipsTheCheckIsNamed();
};

// What already holds the fixture's car from Friday 10:00 to Monday 10:00 (hours 0..72), and a new
// booking of that car; the periods are half-open, so touching ones do not overlap.
void TestBookingService::overlapRules_data() {
    QTest::addColumn<QString>("holder");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("refusedWith");  // empty: the booking is stored

    const QString contract = QStringLiteral("合同 2024060710000067");
    const QString period = QStringLiteral("2024-06-07 10:00 至 2024-06-10 10:00");
    QTest::newRow("booking inside") << "booking" << 10 << 20 << period;
    QTest::newRow("booking across its start") << "booking" << -5 << 1 << period;
    QTest::newRow("booking across its end") << "booking" << 71 << 80 << period;
    QTest::newRow("booking around it") << "booking" << -24 << 96 << period;
    QTest::newRow("booking ends as it starts") << "booking" << -24 << 0 << QString();
    QTest::newRow("booking starts as it ends") << "booking" << 72 << 96 << QString();
    QTest::newRow("cancelled booking") << "cancelled" << 10 << 20 << QString();
    QTest::newRow("done booking") << "done" << 10 << 20 << QString();
    QTest::newRow("other car's booking") << "other car" << 10 << 20 << QString();
    QTest::newRow("open contract inside") << "contract" << 10 << 20 << contract;
    QTest::newRow("open contract across its end") << "contract" << 71 << 73 << period;
    QTest::newRow("open contract ends as it starts") << "contract" << -24 << 0 << QString();
    QTest::newRow("open contract starts as it ends") << "contract" << 72 << 96 << QString();
    QTest::newRow("returned contract") << "returned" << 10 << 20 << QString();
    QTest::newRow("repair without an end, long after")
        << "repair" << 1000 << 1024 << QStringLiteral("正在维修,尚无结束日期");
    // Under repair until Sunday 2024-06-09: the whole of that day belongs to the repair.
    const QString until = QStringLiteral("维修至 2024-06-09");
    QTest::newRow("repair until Sunday, booked from Saturday")
        << "repair until" << 24 << 96 << until;
    QTest::newRow("repair until Sunday, booked from its last hour")
        << "repair until" << 61 << 96 << until;
    QTest::newRow("repair until Sunday, booked from Monday 00:00")
        << "repair until" << 62 << 96 << QString();
    QTest::newRow("repair until Sunday, booked from Monday")
        << "repair until" << 72 << 96 << QString();
}

void TestBookingService::overlapRules() {
    QFETCH(QString, holder);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, refusedWith);

    RentalFixture f;
    BookingService service(f.db->db(), &RentalFixture::weekBefore);
    QString heldBy;
    if (holder == QLatin1String("contract") || holder == QLatin1String("returned")) {
        const qint64 id = f.rentOut();
        QVERIFY(id > 0);
        if (holder == QLatin1String("returned")) {
            QVERIFY(f.db->exec(
                QStringLiteral("update {汽车租赁信息} set {合同状态} = ? where {ID} = ?"),
                {schema::kContractReturned, id}));
            QVERIFY(f.db->exec(QStringLiteral("update {车辆信息} set {汽车状态} = ?"),
                               {schema::kCarAvailable}));
        }
    } else if (holder.startsWith(QLatin1String("repair"))) {
        const QString lastDay =
            holder == QLatin1String("repair until") ? QStringLiteral("2024-06-09") : QString();
        QVERIFY(
            f.db->exec(QStringLiteral("update {车辆信息} set {汽车状态} = ?, {维修结束日期} = ? "
                                      "where {车牌号码} = ?"),
                       {schema::kCarRepair, lastDay, RentalFixture::kPlate}));
    } else {
        const QString plate = holder == QLatin1String("other car") ? RentalFixture::kOtherPlate
                                                                   : RentalFixture::kPlate;
        qint64 id = -1;
        const BookingService::Status first =
            service.book(testsupport::kManager, bookingOf(plate, 0, 72), &id);
        QVERIFY2(first, qPrintable(first.failure.text));
        heldBy = QStringLiteral("预订 %1").arg(id);
        if (holder == QLatin1String("cancelled"))
            QVERIFY(service.cancel(testsupport::kManager, id));
        if (holder == QLatin1String("done")) QVERIFY(service.markDone(testsupport::kManager, id));
    }
    const qint64 before =
        f.db->scalar(QStringLiteral("select count(*) from {预订信息}")).toLongLong();

    qint64 newId = -1;
    const BookingService::Status status = service.book(
        testsupport::kManager, bookingOf(RentalFixture::kPlate, from, to, f.customer), &newId);
    const qint64 after =
        f.db->scalar(QStringLiteral("select count(*) from {预订信息}")).toLongLong();
    if (refusedWith.isEmpty()) {
        QVERIFY2(status, qPrintable(status.failure.text));
        QCOMPARE(after, before + 1);
        Booking stored;
        QVERIFY(service.load(newId, &stored));
        QCOMPARE(stored.plate, RentalFixture::kPlate);
        QCOMPARE(stored.customer, f.customer);
        QCOMPARE(stored.start, at(from));
        QCOMPARE(stored.end, at(to));
        QCOMPARE(stored.state, schema::kBookingOpen);
        QCOMPARE(stored.createdBy, testsupport::kManager.name);
        QVERIFY(stored.createdAt.isValid());
    } else {
        QCOMPARE(status.outcome, Outcome::Conflict);
        QVERIFY2(status.failure.text.contains(refusedWith), qPrintable(status.failure.text));
        // The message names what holds the car, and the car.
        QVERIFY2(status.failure.text.contains(RentalFixture::kPlate),
                 qPrintable(status.failure.text));
        if (!heldBy.isEmpty())
            QVERIFY2(status.failure.text.contains(heldBy), qPrintable(status.failure.text));
        if (holder == QLatin1String("contract"))
            QVERIFY2(status.failure.text.contains(QStringLiteral("合同 2024060710000067")),
                     qPrintable(status.failure.text));
        QCOMPARE(after, before);
    }
}

void TestBookingService::refusesIncompleteBookings_data() {
    QTest::addColumn<QString>("plate");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("noPeriod");
    QTest::addColumn<QString>("message");

    QTest::newRow("no car") << "  " << 0 << 24 << false << BookingService::kNoCarMessage;
    QTest::newRow("unknown car") << "京Z99999" << 0 << 24 << false
                                 << BookingService::kUnknownCarMessage.arg(
                                        QStringLiteral("京Z99999"));
    QTest::newRow("no period") << "京A10001" << 0 << 24 << true << BookingService::kNoPeriodMessage;
    QTest::newRow("ends as it starts")
        << "京A10001" << 24 << 24 << false << BookingService::kEmptyPeriodMessage;
    QTest::newRow("ends before it starts")
        << "京A10001" << 24 << 0 << false << BookingService::kEmptyPeriodMessage;
}

void TestBookingService::refusesIncompleteBookings() {
    QFETCH(QString, plate);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, noPeriod);
    QFETCH(QString, message);

    RentalFixture f;
    Booking b = bookingOf(plate, from, to);
    if (noPeriod) b.end = QDateTime();
    const BookingService::Status status =
        BookingService(f.db->db(), &RentalFixture::weekBefore).book(testsupport::kManager, b);
    QCOMPARE(status.outcome, Outcome::Invalid);
    QCOMPARE(status.failure.text, message);
    QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from {预订信息}")).toInt(), 0);
}

void TestBookingService::cancelAndDone() {
    RentalFixture f;
    BookingService service(f.db->db(), &RentalFixture::weekBefore);
    qint64 first = -1, second = -1;
    QVERIFY(service.book(testsupport::kManager, bookingOf(RentalFixture::kPlate, 0, 24), &first));
    QVERIFY(service.book(testsupport::kManager, bookingOf(RentalFixture::kPlate, 48, 72), &second));
    QVERIFY(first != second);

    QVERIFY(service.cancel(testsupport::kManager, first));
    QVERIFY(service.markDone(testsupport::kManager, second));
    Booking b;
    QVERIFY(service.load(first, &b));
    QCOMPARE(b.state, schema::kBookingCancelled);
    QVERIFY(service.load(second, &b));
    QCOMPARE(b.state, schema::kBookingDone);

    // Closed once is closed: a second desk's cancel or done is told so, and nothing changes.
    BookingService::Status again = service.markDone(testsupport::kManager, first);
    QCOMPARE(again.outcome, Outcome::NotOpen);
    QCOMPARE(again.failure.text, BookingService::kNotOpenMessage);
    QVERIFY(service.load(first, &b));
    QCOMPARE(b.state, schema::kBookingCancelled);
    again = service.cancel(testsupport::kManager, second);
    QCOMPARE(again.outcome, Outcome::NotOpen);
    again = service.cancel(testsupport::kManager, second + first + 100);
    QCOMPARE(again.outcome, Outcome::NotFound);
    QCOMPARE(again.failure.text, BookingService::kNotFoundMessage);

    // Neither holds the car any more.
    QVERIFY(service.book(testsupport::kManager, bookingOf(RentalFixture::kPlate, 0, 72)));
}

// A booking for Friday 10:00 to Saturday, stored at "now" given in minutes from its start.
void TestBookingService::startMustNotBePast_data() {
    QTest::addColumn<int>("nowMinutes");
    QTest::addColumn<bool>("stored");
    QTest::newRow("three days late") << 3 * 24 * 60 << false;
    QTest::newRow("an hour late") << 60 << false;
    QTest::newRow("six minutes late") << 6 << false;
    QTest::newRow("four minutes late: typed a moment ago") << 4 << true;
    QTest::newRow("starts now") << 0 << true;
    QTest::newRow("starts in an hour") << -60 << true;
}

void TestBookingService::startMustNotBePast() {
    QFETCH(int, nowMinutes);
    QFETCH(bool, stored);

    RentalFixture f;
    const QDateTime now = at(0).addSecs(qint64(nowMinutes) * 60);
    BookingService service(f.db->db(), [now] { return now; });
    qint64 id = -1;
    const BookingService::Status status = service.book(
        testsupport::kManager, bookingOf(RentalFixture::kPlate, 0, 24, f.customer), &id);
    if (stored) {
        QVERIFY2(status, qPrintable(status.failure.text));
        Booking b;
        QVERIFY(service.load(id, &b));
        QCOMPARE(b.createdAt, now);
        return;
    }
    QCOMPARE(status.outcome, Outcome::Invalid);
    QCOMPARE(status.failure.text,
             BookingService::kPastStartMessage.arg(QStringLiteral("2024-06-07 10:00")));
    QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from {预订信息}")).toInt(), 0);
    QCOMPARE(logRows(*f.db), 0);
}

// Each write of a booking leaves one row in the trail, with the booking's key and what changed;
// the one that fulfils a booking follows the rent-out's own.
void TestBookingService::everyWriteIsLogged_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("rows");  // in the trail after the write
    QTest::addColumn<QString>("state");
    QTest::newRow("book") << "book" << AuditLog::kBook << 1 << schema::kBookingOpen;
    QTest::newRow("cancel") << "cancel" << AuditLog::kCancelBooking << 2
                            << schema::kBookingCancelled;
    QTest::newRow("fulfil at the rent-out")
        << "rent out" << AuditLog::kFulfilBooking << 3 << schema::kBookingDone;
}

void TestBookingService::everyWriteIsLogged() {
    QFETCH(QString, write);
    QFETCH(QString, action);
    QFETCH(int, rows);
    QFETCH(QString, state);

    RentalFixture f;
    BookingService service(f.db->db(), &RentalFixture::weekBefore);
    qint64 id = -1;
    QVERIFY(service.book(testsupport::kManager, bookingOf(RentalFixture::kPlate, 0, 72, f.customer),
                         &id));
    if (write == QLatin1String("cancel")) QVERIFY(service.cancel(testsupport::kManager, id));
    if (write == QLatin1String("rent out")) {
        qint64 contract = -1;
        const RentalService::Status out =
            RentalService(f.db->db())
                .rentOut(testsupport::kManager, f.weekendRental(), &contract, {id});
        QVERIFY2(out, qPrintable(out.failure.text));
        // The rent-out's row names the contract, not the booking logged after it.
        QCOMPARE(f.db->scalar(QStringLiteral("select {记录ID} from {操作日志} where {操作} = ?"),
                              {AuditLog::kRentOut})
                     .toLongLong(),
                 contract);
    }
    QCOMPARE(logRows(*f.db), rows);
    const QVariantMap row = lastLogRow(*f.db);
    QCOMPARE(row.value(QStringLiteral("操作")).toString(), action);
    QCOMPARE(row.value(QStringLiteral("数据表")).toString(), schema::kBookings);
    QCOMPARE(row.value(QStringLiteral("记录ID")).toLongLong(), id);
    const QJsonObject changes =
        QJsonDocument::fromJson(row.value(QStringLiteral("变更内容")).toString().toUtf8()).object();
    const QJsonObject stateChange = changes.value(QStringLiteral("预订状态")).toObject();
    QCOMPARE(stateChange.value(QStringLiteral("new")).toString(), state);
    if (write == QLatin1String("book")) {
        QVERIFY(stateChange.value(QStringLiteral("old")).isNull());
        QCOMPARE(changes.value(QStringLiteral("车牌ID")).toObject().value(QStringLiteral("new")),
                 QJsonValue(RentalFixture::kPlate));
    } else {
        QCOMPARE(stateChange.value(QStringLiteral("old")).toString(), schema::kBookingOpen);
        QCOMPARE(changes.size(), 1);  // the state alone changed
    }
}

// A write that is refused, or rolled back with the rent-out it was part of, leaves no row.
void TestBookingService::refusedWritesLeaveNoLog() {
    RentalFixture f;
    BookingService service(f.db->db(), &RentalFixture::weekBefore);
    qint64 first = -1, second = -1;
    QVERIFY(service.book(testsupport::kManager, bookingOf(RentalFixture::kPlate, 0, 24, f.customer),
                         &first));
    QVERIFY(service.book(testsupport::kManager,
                         bookingOf(RentalFixture::kPlate, 24, 72, f.customer), &second));
    QVERIFY(service.cancel(testsupport::kManager, second));
    const qint64 before = logRows(*f.db);

    QCOMPARE(service.book(testsupport::kManager, bookingOf(RentalFixture::kPlate, 10, 20)).outcome,
             Outcome::Conflict);
    QCOMPARE(service.cancel(testsupport::kManager, second).outcome, Outcome::NotOpen);
    QCOMPARE(service.markDone(testsupport::kManager, second + first + 100).outcome,
             Outcome::NotFound);
    QCOMPARE(logRows(*f.db), before);

    // The rent-out fulfils the first booking, then finds the second one closed: the contract,
    // the first booking's change and both rows of the trail go back together.
    const RentalService::Status out =
        RentalService(f.db->db())
            .rentOut(testsupport::kManager, f.weekendRental(), nullptr, {first, second});
    QCOMPARE(out.outcome, RentalService::Outcome::BookingClosed);
    Booking b;
    QVERIFY(service.load(first, &b));
    QCOMPARE(b.state, schema::kBookingOpen);
    QCOMPARE(f.contractCount(), 0);
    QCOMPARE(logRows(*f.db), before);
}

// On PostgreSQL the database itself refuses a second open booking of the car for a period that
// overlaps, even from a writer that skips the program's check; elsewhere the check is the rule.
void TestBookingService::databaseRuleKeepsOpenBookingsApart() {
    RentalFixture f;
    QVERIFY(BookingService(f.db->db(), &RentalFixture::weekBefore)
                .book(testsupport::kManager, bookingOf(RentalFixture::kPlate, 0, 72)));
    const QString insert = QStringLiteral(
        "insert into {预订信息} ({车牌ID}, {租车时间}, {还车时间}, {预订状态}) values (?, ?, ?, "
        "?)");
    // Touching and closed bookings are allowed by the rule.
    QVERIFY(f.db->exec(insert, {RentalFixture::kPlate, at(72), at(96), schema::kBookingOpen}));
    QVERIFY(f.db->exec(insert, {RentalFixture::kPlate, at(10), at(20), schema::kBookingCancelled}));
    if (!f.db->isServer()) return;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!f.db->exec(insert, {RentalFixture::kPlate, at(10), at(20), schema::kBookingOpen}));
    QVERIFY2(f.db->lastFailure().text.contains(schema::kBookingExclusion),
             qPrintable(f.db->lastFailure().text));
}

// Another writer stores an overlapping booking without the program's check and commits while a
// desk books: the desk waits for it (SQLite: for the file's lock; PostgreSQL: in the database's
// rule) and is told which booking holds the car, never a database error.
void TestBookingService::writerThatSkipsTheCheckIsNamed() {
    RentalFixture f;
    std::unique_ptr<Database> other = f.db->openSecondConnection();
    QVERIFY(other);
    QVERIFY(other->beginTransaction());
    QVERIFY(
        other->ExeSql(QStringLiteral("insert into {预订信息} ({车牌ID}, {租车时间}, {还车时间}, "
                                     "{预订状态}) values (?, ?, ?, ?)"),
                      {RentalFixture::kPlate, at(0), at(72), schema::kBookingOpen}));
    const qint64 otherId =
        other
            ->GetFirstValue(QStringLiteral("select {ID} from {预订信息} where {车牌ID} = ?"),
                            {RentalFixture::kPlate})
            .value()
            .toLongLong();

    BookingService::Status status;
    QString connectError;
    std::unique_ptr<QThread> desk(QThread::create([&] {
        Database db(f.db->settings());
        if (const Result<> opened = db.open(); !opened) {
            connectError = opened.failure().text;
            return;
        }
        status = BookingService(db, &RentalFixture::weekBefore)
                     .book(testsupport::kManager, bookingOf(RentalFixture::kPlate, 10, 20));
    }));
    desk->start();
    QTest::qWait(500);  // lets the desk reach the other writer's row
    QVERIFY(other->commit());
    QVERIFY(desk->wait(30000));
    QVERIFY2(connectError.isEmpty(), qPrintable(connectError));
    QCOMPARE(status.outcome, Outcome::Conflict);
    QVERIFY2(status.failure.text.contains(QStringLiteral("预订 %1").arg(otherId)),
             qPrintable(status.failure.text));
    QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from {预订信息}")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestBookingService)
#include "TestBookingService.moc"
