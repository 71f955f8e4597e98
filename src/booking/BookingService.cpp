#include "booking/BookingService.h"

#include <optional>

#include "audit/AuditLog.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "rental/RentalRules.h"
#include "util/WriteStatus.h"

namespace {

// A booking typed a few minutes ago still counts as starting now.
constexpr qint64 kStartGraceSeconds = 5 * 60;

QDateTime wholeSeconds(QDateTime dt) {
    dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return dt;
}

QDateTime dateTimeOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QString) {
        const QDateTime dt =
            QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid()) return dt;
    }
    return v.toDateTime();
}

Booking bookingAt(const Recordset& rs, int row) {
    Booking b;
    b.id = rs.value(row, QStringLiteral("ID")).toLongLong();
    b.plate = rs.text(row, QStringLiteral("车牌ID"));
    b.customer = rs.text(row, QStringLiteral("客户ID"));
    b.mode = rs.text(row, QStringLiteral("租赁模式"));
    b.start = dateTimeOf(rs.value(row, QStringLiteral("租车时间")));
    b.end = dateTimeOf(rs.value(row, QStringLiteral("还车时间")));
    b.state = rs.text(row, QStringLiteral("预订状态"));
    b.createdBy = rs.text(row, QStringLiteral("经办人"));
    b.createdAt = dateTimeOf(rs.value(row, QStringLiteral("登记时间")));
    return b;
}

}  // namespace

QString BookingService::periodText(const QDateTime& when) {
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                          : QStringLiteral("(未定)");
}

BookingService::Status BookingService::ended(Outcome outcome, const QString& text) {
    switch (outcome) {
        case Outcome::Done:
            return {};
        case Outcome::NotFound:
            return {outcome, {kNotFoundMessage}};
        case Outcome::NotOpen:
            return {outcome, {kNotOpenMessage}};
        case Outcome::Invalid:
        case Outcome::Conflict:
        case Outcome::PapersRefused:
            return {outcome, {text}};
        case Outcome::Busy:
            return failed({QString(), Failure::Kind::Busy});
        case Outcome::DatabaseError:
            break;
    }
    return failed({});
}

BookingService::Status BookingService::failed(const Failure& failure) {
    return failedWrite<Status>(failure);
}

// SQLite's BEGIN IMMEDIATE already keeps every other writer out; a server locks the car's row,
// which a rent-out of the same car takes as well when it marks the car "使用中".
Result<> BookingService::lockCar(const QString& plate, bool* found, QString* carStatus) {
    const Result<Recordset> rs = m_db.OpenRecordset(
        m_db.lockingSelect(QStringLiteral("{汽车状态}"), QStringLiteral("{%1}").arg(schema::kCars),
                           QStringLiteral("{车牌号码} = ?")),
        {plate});
    if (!rs) return rs.failure();
    *found = !rs->isEmpty();
    if (*found) *carStatus = rs->value(0, 0).toString();
    return {};
}

Result<QString> BookingService::conflictFor(const QString& plate, const QDateTime& start,
                                            const QDateTime& end, qint64 ignoreBooking) {
    const QDateTime from = wholeSeconds(start);
    const QDateTime to = wholeSeconds(end);
    // A contract without a planned return holds the car until it is returned.
    const Result<Recordset> contracts = m_db.OpenRecordset(
        QStringLiteral("select {合同编号}, {租车时间}, {还车时间} from {%1} "
                       "where {车牌ID} = ? and {合同状态} = ? "
                       "and ({租车时间} is null or {租车时间} < ?) "
                       "and ({还车时间} is null or {还车时间} > ?) order by {租车时间}")
            .arg(schema::kContracts),
        {plate, schema::kContractOpen, to, from});
    if (!contracts) return contracts.failure();
    if (!contracts->isEmpty()) {
        return kContractConflictMessage.arg(
            contracts->text(0, QStringLiteral("合同编号")), plate,
            periodText(dateTimeOf(contracts->value(0, QStringLiteral("租车时间")))),
            periodText(dateTimeOf(contracts->value(0, QStringLiteral("还车时间")))));
    }
    const Result<Recordset> bookings = m_db.OpenRecordset(
        QStringLiteral("select {ID}, {租车时间}, {还车时间} from {%1} "
                       "where {车牌ID} = ? and {预订状态} = ? and {ID} <> ? "
                       "and {租车时间} < ? and {还车时间} > ? order by {租车时间}")
            .arg(schema::kBookings),
        {plate, schema::kBookingOpen, ignoreBooking, to, from});
    if (!bookings) return bookings.failure();
    if (!bookings->isEmpty()) {
        return kBookingConflictMessage.arg(
            bookings->value(0, QStringLiteral("ID")).toString(), plate,
            periodText(dateTimeOf(bookings->value(0, QStringLiteral("租车时间")))),
            periodText(dateTimeOf(bookings->value(0, QStringLiteral("还车时间")))));
    }
    // The repair rule of renting out: held up to the repair's planned last day, if it has one.
    const Result<std::optional<RentalRules::Repair>> repair = RentalRules(m_db).repairOf(plate);
    if (!repair) return repair.failure();
    if (!*repair || !(*repair)->holds(from)) return QString();
    if (const std::optional<QDate>& last = (*repair)->lastDay)
        return kRepairUntilMessage.arg(plate, last->toString(Qt::ISODate));
    return kRepairConflictMessage.arg(plate);
}

BookingService::Status BookingService::book(const Actor& actor, const Booking& b, qint64* newId) {
    const QString plate = b.plate.trimmed();
    if (plate.isEmpty()) return ended(Outcome::Invalid, kNoCarMessage);
    if (!b.start.isValid() || !b.end.isValid()) return ended(Outcome::Invalid, kNoPeriodMessage);
    const QDateTime start = wholeSeconds(b.start);
    const QDateTime end = wholeSeconds(b.end);
    if (end <= start) return ended(Outcome::Invalid, kEmptyPeriodMessage);
    const QDateTime now = m_clock();
    if (start < now.addSecs(-kStartGraceSeconds))
        return ended(Outcome::Invalid, kPastStartMessage.arg(periodText(start)));

    const QDateTime createdAt = wholeSeconds(b.createdAt.isValid() ? b.createdAt : now);
    qint64 id = -1;
    {
        Transaction tx(m_db);
        if (!tx.isActive()) return failed(tx.failure());
        bool found = false;
        QString carStatus;
        if (const Result<> locked = lockCar(plate, &found, &carStatus); !locked)
            return failed(locked.failure());
        if (!found) return ended(Outcome::Invalid, kUnknownCarMessage.arg(plate));
        const Result<QString> conflict = conflictFor(plate, start, end);
        if (!conflict) return failed(conflict.failure());
        if (!conflict->isEmpty()) return ended(Outcome::Conflict, *conflict);
        const Result<std::optional<QString>> papers =
            RentalRules(m_db).papersRefusal(plate, {b.customer}, end, now.date());
        if (!papers) return failed(papers.failure());
        if (*papers) return ended(Outcome::PapersRefused, **papers);

        const Result<> inserted = m_db.ExeSql(
            QStringLiteral("insert into {%1} ({车牌ID}, {客户ID}, {租赁模式}, {租车时间}, "
                           "{还车时间}, {预订状态}, {经办人}, {登记时间}) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(schema::kBookings),
            {plate, b.customer, b.mode, start, end, schema::kBookingOpen, actor.name, createdAt});
        if (!inserted) {
            if (!inserted.failure().text.contains(schema::kBookingExclusion))
                return failed(inserted.failure());
            // Only a writer that skipped the car's lock gets here; say what holds the car
            // once the aborted transaction is gone.
        } else {
            if (const Result<> logged =
                    AuditLog::recordInsert(m_db, actor, AuditLog::kBook, schema::kBookings, &id);
                !logged)
                return failed(logged.failure());
            if (const Result<> committed = tx.commit(); !committed)
                return failed(committed.failure());
        }
    }
    if (id < 0) {
        const Result<QString> conflict = conflictFor(plate, start, end);
        if (conflict && !conflict->isEmpty()) return ended(Outcome::Conflict, *conflict);
        return ended(Outcome::Conflict, kTakenMessage.arg(plate));
    }
    if (newId) *newId = id;
    return {};
}

// A cancel is a transaction of its own; fulfilling runs in the rent-out's, which it joins.
BookingService::Status BookingService::close(const Actor& actor, qint64 id, const QString& state,
                                             const QString& action) {
    std::optional<Transaction> own;
    if (!m_db.inTransaction()) {
        own.emplace(m_db);
        if (!own->isActive()) return failed(own->failure());
    }
    const Result<AuditLog::Row> before = AuditLog::read(m_db, schema::kBookings, id);
    if (!before) return failed(before.failure());
    if (before->isEmpty()) return ended(Outcome::NotFound);
    const Result<> closed = m_db.ExeSql(
        QStringLiteral("update {%1} set {预订状态} = ? where {ID} = ? and {预订状态} = ?")
            .arg(schema::kBookings),
        {state, id, schema::kBookingOpen});
    if (!closed) return failed(closed.failure());
    if (closed.rowsAffected() != 1) return ended(Outcome::NotOpen);
    if (const Result<> logged =
            AuditLog::record(m_db, actor, action, schema::kBookings, id, *before);
        !logged)
        return failed(logged.failure());
    if (own) {
        if (const Result<> committed = own->commit(); !committed)
            return failed(committed.failure());
    }
    return {};
}

BookingService::Status BookingService::cancel(const Actor& actor, qint64 id) {
    return close(actor, id, schema::kBookingCancelled, AuditLog::kCancelBooking);
}

BookingService::Status BookingService::markDone(const Actor& actor, qint64 id) {
    return close(actor, id, schema::kBookingDone, AuditLog::kFulfilBooking);
}

BookingService::Status BookingService::load(qint64 id, Booking* out) {
    const Result<Recordset> rs = m_db.OpenRecordset(
        QStringLiteral("select * from {%1} where {ID} = ?").arg(schema::kBookings), {id});
    if (!rs) return failed(rs.failure());
    if (rs->isEmpty()) return ended(Outcome::NotFound);
    *out = bookingAt(*rs, 0);
    return {};
}

Result<QList<Booking>> BookingService::openOverlapping(const QString& plate, const QDateTime& start,
                                                       const QDateTime& end) {
    QString statement = QStringLiteral(
        "select * from {%1} where {车牌ID} = ? and {预订状态} = ? and {还车时间} > ?");
    QVariantList values{plate, schema::kBookingOpen, wholeSeconds(start)};
    if (end.isValid()) {
        statement += QStringLiteral(" and {租车时间} < ?");
        values << wholeSeconds(end);
    }
    statement += QStringLiteral(" order by {租车时间}, {ID}");
    const Result<Recordset> rs = m_db.OpenRecordset(statement.arg(schema::kBookings), values);
    if (!rs) return rs.failure();
    QList<Booking> found;
    for (int row = 0; row < rs->recordCount(); ++row) found << bookingAt(*rs, row);
    return found;
}

Result<> BookingService::holdCar(const QString& plate) {
    bool found = false;
    QString carStatus;
    return lockCar(plate, &found, &carStatus);
}

Result<QString> BookingService::freeUntilText(const QString& plate, const QDateTime& from) {
    const Result<QList<Booking>> ahead = openOverlapping(plate, from, QDateTime());
    if (!ahead) return ahead.failure();
    if (ahead->isEmpty()) return QString();
    const Booking& next = ahead->first();
    if (next.start > wholeSeconds(from)) return kFreeUntilMessage.arg(periodText(next.start));
    return kHeldAtPickUpMessage.arg(QString::number(next.id), periodText(next.start),
                                    periodText(next.end));
}
