#include "rental/RentalService.h"

#include "audit/AuditLog.h"
#include "audit/Rights.h"
#include "booking/BookingService.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "rental/DepositRule.h"
#include "rental/FeeLookup.h"
#include "rental/Ledger.h"
#include "rental/Money.h"
#include "rental/RentalEvents.h"
#include "rental/RentalRules.h"
#include "rental/ReturnPricing.h"
#include "rental/StoredAmount.h"
#include "rental/ViolationHold.h"
#include "util/WriteStatus.h"

namespace {

QVariant number(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

QVariant dateTime(const QDateTime& v) {
    return v.isValid() ? QVariant(v) : QVariant(QMetaType::fromType<QDateTime>());
}

std::optional<Money> amountAt(const Recordset& rs, const QString& column) {
    return moneyFromStored(rs.value(0, column));
}

std::optional<double> numberAt(const Recordset& rs, const QString& column) {
    const QVariant v = rs.value(0, column);
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QDateTime dateTimeAt(const Recordset& rs, const QString& column) {
    return rs.value(0, column).toDateTime();
}

template <typename T>
QVariant optionalInt(const std::optional<T>& v) {
    return v ? QVariant(qlonglong(*v)) : QVariant(QMetaType::fromType<qlonglong>());
}

std::optional<qint64> intAt(const Recordset& rs, const QString& column) {
    const QVariant v = rs.value(0, column);
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

HandOver handOverAt(const Recordset& rs, const QString& prefix) {
    HandOver h;
    h.odometerKm = intAt(rs, prefix + QStringLiteral("里程"));
    if (const auto fuel = intAt(rs, prefix + QStringLiteral("油量"))) h.fuelEighths = int(*fuel);
    h.damage = rs.text(0, prefix + QStringLiteral("车况"));
    return h;
}

const QString kSetCarStatus =
    QStringLiteral("update {%1} set {汽车状态} = ? where {车牌号码} = ?").arg(schema::kCars);
const QString kTakeFreeCar =
    QStringLiteral("update {%1} set {汽车状态} = ? where {车牌号码} = ? and {汽车状态} = ?")
        .arg(schema::kCars);

}  // namespace

RentalService::Status RentalService::ended(Outcome outcome) {
    switch (outcome) {
        case Outcome::Done:
            return {};
        case Outcome::CarTaken:
            return {outcome, {kCarTakenMessage}};
        case Outcome::OpenContract:
            return {outcome, {kOpenContractMessage}};
        case Outcome::AlreadyReturned:
            return {outcome, {kAlreadyReturnedMessage}};
        case Outcome::NotFound:
            return {outcome, {kNotFoundMessage}};
        case Outcome::Changed:
            return {outcome, {kChangedMessage}};
        case Outcome::PriceChanged:
            return {outcome, {kPriceChangedMessage}};
        case Outcome::Busy:
            return failed({QString(), Failure::Kind::Busy});
        case Outcome::NotPermitted:
            return failed({msg::kManagerOnly, Failure::Kind::NotPermitted});
        case Outcome::Booked:
        case Outcome::OwnBooking:
        case Outcome::BookingClosed:
        case Outcome::HandOverRefused:
        case Outcome::CustomerBarred:
        case Outcome::CarInRepair:
        case Outcome::PapersRefused:
        case Outcome::NoPaymentMethod:
            break;  // each carries its own message, made where it is met
        case Outcome::DatabaseError:
            break;
    }
    return failed({});
}

RentalService::Status RentalService::refused(Outcome outcome, const QString& message) {
    return {outcome, {message}};
}

RentalService::Status RentalService::checkCustomerAndCar(const RentalContract& c,
                                                         bool checkCustomer, bool checkCar) {
    RentalRules rules(m_db);
    if (checkCustomer) {
        const Result<std::optional<QString>> barred = rules.customerRefusal(c.customer);
        if (!barred) return failed(barred.failure());
        if (*barred) return refused(Outcome::CustomerBarred, **barred);
    }
    if (checkCar) {
        const Result<std::optional<QString>> repair =
            rules.repairRefusal(c.plate, c.pickUp, c.plannedReturn);
        if (!repair) return failed(repair.failure());
        if (*repair) return refused(Outcome::CarInRepair, **repair);
    }
    const Result<std::optional<QString>> papers = rules.papersRefusal(
        c.plate, {c.customer, c.secondDriver}, c.plannedReturn, QDate::currentDate());
    if (!papers) return failed(papers.failure());
    if (*papers) return refused(Outcome::PapersRefused, **papers);
    return {};
}

// The contract's fee and deposit as the window showed them, against its terms priced from the
// stored values now.
RentalService::Status RentalService::checkPrice(const RentalContract& c) {
    const FeeResult priced =
        FeeLookup(m_db).price({c.plate, c.customer, c.mode, c.pickUp, c.plannedReturn});
    if (!priced.ok()) return failed(priced.failure);
    if (c.fee != priced.discountedFee ||
        depositToCollect(c.depositCollected, priced.coverAmount).raised)
        return ended(Outcome::PriceChanged);
    return {};
}

// The return's actual charge against the stored contract's terms over the period from `pickUp`;
// `differs` when it comes out other than the window's.
RentalService::Status RentalService::checkReturnPrice(const Recordset& stored,
                                                      const QDateTime& pickUp,
                                                      const ReturnRecord& r, Outcome differs) {
    ReturnInput input;
    input.period = {stored.text(0, QStringLiteral("车牌ID")),
                    stored.text(0, QStringLiteral("客户ID")),
                    stored.text(0, QStringLiteral("租赁模式")), pickUp, r.actualReturn};
    input.charges = {r.fuel, r.fine, r.repair, r.overtimeHours, r.other};
    const ReturnQuote priced = ReturnPricing(m_db).quote(input);
    if (!priced.ok) return failed(priced.failure);
    if (priced.settlement.actualCharge != r.actualCharge) return ended(differs);
    return {};
}

RentalService::Status RentalService::failed(const Failure& failure) {
    // A refusal of the actor's right is the service's own outcome; the rest as any write's.
    if (failure.kind == Failure::Kind::NotPermitted) return {Outcome::NotPermitted, failure};
    return failedWrite<Status>(failure);
}

Result<> RentalService::readCarAndStatus(qint64 id, QString* plate, QString* status, bool* found) {
    const Result<Recordset> rs =
        m_db.OpenRecordset(QStringLiteral("select {车牌ID}, {合同状态} from {%1} where {ID} = ?")
                               .arg(schema::kContracts),
                           {id});
    if (!rs) return rs.failure();
    *found = !rs->isEmpty();
    if (*found) {
        *plate = rs->text(0, QStringLiteral("车牌ID"));
        *status = rs->text(0, QStringLiteral("合同状态"));
    }
    return {};
}

// Why a write on contract `id`, conditional on it still having status `expected`, changed no row.
RentalService::Status RentalService::staleOutcome(qint64 id, const QString& expected) {
    QString plate, status;
    bool found = false;
    if (const Result<> read = readCarAndStatus(id, &plate, &status, &found); !read)
        return failed(read.failure());
    if (!found) return ended(Outcome::NotFound);
    if (status != expected && status != schema::kContractOpen)
        return ended(Outcome::AlreadyReturned);
    return ended(Outcome::Changed);
}

RentalService::Status RentalService::loadContract(qint64 id, RentalContract* out) {
    const Result<Recordset> rs = m_db.OpenRecordset(
        QStringLiteral("select * from {%1} where {ID} = ?").arg(schema::kContracts), {id});
    if (!rs) return failed(rs.failure());
    if (rs->isEmpty()) return ended(Outcome::NotFound);
    auto text = [&](const char* column) { return rs->text(0, QString::fromUtf8(column)); };
    RentalContract c;
    c.contractNo = text("合同编号");
    c.plate = text("车牌ID");
    c.customer = text("客户ID");
    c.secondDriver = rs->text(0, schema::kSecondDriver);
    c.mode = text("租赁模式");
    c.pickUp = dateTimeAt(*rs, QStringLiteral("租车时间"));
    c.plannedReturn = dateTimeAt(*rs, QStringLiteral("还车时间"));
    c.documents = text("证件是否齐全");
    c.fee = amountAt(*rs, QStringLiteral("租车费用"));
    c.status = text("合同状态");
    c.actualReturn = dateTimeAt(*rs, QStringLiteral("归还日期"));
    c.fuel = amountAt(*rs, QStringLiteral("加油费"));
    c.fine = amountAt(*rs, QStringLiteral("罚单"));
    c.repair = amountAt(*rs, QStringLiteral("维修费用"));
    c.overtimeHours = numberAt(*rs, QStringLiteral("超时时间"));
    c.other = amountAt(*rs, QStringLiteral("其它费用"));
    c.remark = text("备注");
    c.depositCollected = amountAt(*rs, QStringLiteral("实收押金费用"));
    c.actualCharge = amountAt(*rs, QStringLiteral("实际租车费用"));
    c.out = handOverAt(*rs, QStringLiteral("出车"));
    c.back = handOverAt(*rs, QStringLiteral("还车"));
    *out = c;
    return {};
}

RentalService::Status RentalService::rentOut(const Actor& actor, const RentalContract& c,
                                             qint64* newId,
                                             const QList<qint64>& fulfilledBookings) {
    if (const auto wrong = handover::checkReadings(c.out))
        return {Outcome::HandOverRefused, {wrong->message}, -1, wrong->reading};
    const Money deposit = c.depositCollected.value_or(Money());
    if (deposit != Money() && !ledger::isPaymentMethod(c.paymentMethod))
        return refused(Outcome::NoPaymentMethod, ledger::kNoMethodMessage);
    Transaction tx(m_db);
    if (!tx.isActive()) return failed(tx.failure());
    if (const Result<> locked = lockCar(c.plate); !locked) return failed(locked.failure());
    if (const Status rules = checkCustomerAndCar(c, true, true); !rules) return rules;
    const Result<> taken =
        m_db.ExeSql(kTakeFreeCar, {schema::kCarInUse, c.plate, schema::kCarAvailable});
    if (!taken) return failed(taken.failure());
    if (taken.rowsAffected() != 1) return ended(Outcome::CarTaken);
    // The car row is locked from here on, so no other desk's contract can slip in between; a
    // database without the unique open-contract index relies on this check alone.
    const Result<bool> open = hasOpenContract(c.plate);
    if (!open) return failed(open.failure());
    if (*open) return ended(Outcome::OpenContract);
    if (const Status held = checkBookings(c, fulfilledBookings); !held) return held;
    if (const Status price = checkPrice(c); !price) return price;
    const Result<> inserted = m_db.ExeSql(
        QStringLiteral(
            "insert into {%1} ({合同编号}, {车牌ID}, {客户ID}, {租赁模式}, "
            "{租车时间}, {还车时间}, {证件是否齐全}, {租车费用}, {合同状态}, {归还日期}, "
            "{加油费}, {罚单}, {维修费用}, {超时时间}, {其它费用}, {备注}, {实收押金费用}, "
            "{出车里程}, {出车油量}, {出车车况}, {%2}) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(schema::kContracts, schema::kSecondDriver),
        {c.contractNo,
         c.plate,
         c.customer,
         c.mode,
         dateTime(c.pickUp),
         dateTime(c.plannedReturn),
         c.documents,
         sqlValue(c.fee),
         schema::kContractOpen,
         dateTime(c.actualReturn),
         sqlValue(c.fuel),
         sqlValue(c.fine),
         sqlValue(c.repair),
         number(c.overtimeHours),
         sqlValue(c.other),
         c.remark,
         sqlValue(c.depositCollected),
         optionalInt(c.out.odometerKm),
         optionalInt(c.out.fuelEighths),
         c.out.damage,
         c.secondDriver});
    if (!inserted) {
        // The one-open-contract-per-car index: another desk's contract holds the car.
        if (inserted.failure().kind == Failure::Kind::UniqueViolation)
            return ended(Outcome::CarTaken);
        return failed(inserted.failure());
    }
    // Logged before the bookings: the log reads back the contract's key as the latest insert.
    qint64 contractId = -1;
    if (const Result<> logged = AuditLog::recordInsert(m_db, actor, AuditLog::kRentOut,
                                                       schema::kContracts, &contractId);
        !logged)
        return failed(logged.failure());
    if (const Result<> booked = ledger::append(m_db, actor, contractId, ledger::now(),
                                               schema::kPayDeposit, deposit, c.paymentMethod);
        !booked)
        return failed(booked.failure());
    if (const Status fulfilled = fulfilBookings(actor, fulfilledBookings); !fulfilled)
        return fulfilled;
    if (newId) {
        const FirstValue id = m_db.GetFirstValue(
            QStringLiteral("select {ID} from {%1} where {车牌ID} = ? and {合同状态} = ?")
                .arg(schema::kContracts),
            {c.plate, schema::kContractOpen});
        if (!id.hasValue()) return failed(id.failure());
        *newId = id.value().toLongLong();
    }
    if (const Result<> committed = tx.commit(); !committed) return failed(committed.failure());
    RentalEvents::notifyChanged();
    return {};
}

// Runs with the car's row taken, which a desk storing a booking of the car takes as well.
RentalService::Status RentalService::checkBookings(const RentalContract& c,
                                                   const QList<qint64>& fulfilled) {
    const QDateTime from = c.pickUp.isValid() ? c.pickUp : QDateTime::currentDateTime();
    // No planned return: the car is held until it comes back.
    const Result<QList<Booking>> held =
        BookingService(m_db).openOverlapping(c.plate, from, c.plannedReturn);
    if (!held) return failed(held.failure());
    const Booking* own = nullptr;
    for (const Booking& b : *held) {
        if (fulfilled.contains(b.id)) continue;
        const QString period[] = {BookingService::periodText(b.start),
                                  BookingService::periodText(b.end)};
        if (b.customer.trimmed() != c.customer.trimmed()) {
            QString text = kBookedMessage.arg(QString::number(b.id), b.plate, period[0], period[1]);
            if (b.start > from) text += kReturnBeforeMessage.arg(period[0]);
            return {Outcome::Booked, {text}, b.id};
        }
        if (!own) own = &b;
    }
    if (!own) return {};
    return {Outcome::OwnBooking,
            {kOwnBookingQuestion.arg(QString::number(own->id), own->plate,
                                     BookingService::periodText(own->start),
                                     BookingService::periodText(own->end))},
            own->id};
}

// A correction may keep the car, whose row nothing has taken yet.
RentalService::Status RentalService::checkHeldBookings(const Actor& actor, const RentalContract& c,
                                                       const QList<qint64>& fulfilled) {
    if (const Result<> held = BookingService(m_db).holdCar(c.plate); !held)
        return failed(held.failure());
    if (const Status free = checkBookings(c, fulfilled); !free) return free;
    return fulfilBookings(actor, fulfilled);
}

RentalService::Status RentalService::fulfilBookings(const Actor& actor,
                                                    const QList<qint64>& fulfilled) {
    BookingService bookings(m_db);
    for (const qint64 id : fulfilled) {
        const BookingService::Status done = bookings.markDone(actor, id);
        if (done) continue;
        if (done.outcome == BookingService::Outcome::NotOpen ||
            done.outcome == BookingService::Outcome::NotFound)
            return {Outcome::BookingClosed, {kBookingClosedMessage.arg(id)}, id};
        return failed(done.failure);
    }
    return {};
}

Result<> RentalService::lockCar(const QString& plate) {
    // PostgreSQL: wait here for a desk that holds the car, before anything is read. Elsewhere
    // the conditional update that follows takes the row (SQLite writes one at a time anyway).
    if (m_db.backend() != ConnectionSettings::Backend::Postgres) return {};
    const Result<Recordset> rs = m_db.OpenRecordset(
        m_db.lockingSelect(QStringLiteral("{汽车状态}"), QStringLiteral("{%1}").arg(schema::kCars),
                           QStringLiteral("{车牌号码} = ?")),
        {plate});
    if (!rs) return rs.failure();
    return {};
}

Result<bool> RentalService::hasOpenContract(const QString& plate) {
    const FirstValue v = m_db.GetFirstValue(
        QStringLiteral("select count(*) from {%1} where {车牌ID} = ? and {合同状态} = ?")
            .arg(schema::kContracts),
        {plate, schema::kContractOpen});
    if (v.failed()) return v.failure();
    return v.value().toLongLong() > 0;
}

RentalService::Status RentalService::saveContract(const Actor& actor, qint64 id,
                                                  const RentalContract& c,
                                                  const QList<qint64>& fulfilledBookings) {
    if (const auto wrong = handover::checkReadings(c.out))
        return {Outcome::HandOverRefused, {wrong->message}, -1, wrong->reading};
    Transaction tx(m_db);
    if (!tx.isActive()) return failed(tx.failure());
    QString oldPlate, status;
    bool found = false;
    if (const Result<> read = readCarAndStatus(id, &oldPlate, &status, &found); !read)
        return failed(read.failure());
    if (!found) return ended(Outcome::NotFound);
    const Result<AuditLog::Row> before = AuditLog::read(m_db, schema::kContracts, id);
    if (!before) return failed(before.failure());
    if (!rights::mayWrite(actor, schema::kContracts, rights::Write::Change, {}, {}, *before))
        return failed(
            rights::refuse(m_db, tx, actor, AuditLog::kSaveContract, schema::kContracts, id));
    // A corrected deposit moved money as well: the difference goes into the ledger.
    const Money depositChange =
        c.depositCollected.value_or(Money()) -
        moneyFromStored(before->value(QStringLiteral("实收押金费用"))).value_or(Money());
    if (depositChange != Money() && !ledger::isPaymentMethod(c.paymentMethod))
        return refused(Outcome::NoPaymentMethod, ledger::kNoMethodMessage);
    if (status == schema::kContractOpen) {
        // A customer or car the contract already had is not asked again.
        const FirstValue oldCustomer = m_db.GetFirstValue(
            QStringLiteral("select {客户ID} from {%1} where {ID} = ?").arg(schema::kContracts),
            {id});
        if (oldCustomer.failed()) return failed(oldCustomer.failure());
        if (const Status rules =
                checkCustomerAndCar(c, oldCustomer.text() != c.customer, c.plate != oldPlate);
            !rules)
            return rules;
    }
    // Conditional on what was just read, so a desk that moved the car or returned the contract
    // in between is noticed instead of overwritten.
    const Result<> updated = m_db.ExeSql(
        QStringLiteral("update {%1} set {实收押金费用} = ?, {合同编号} = ?, {车牌ID} = ?, "
                       "{客户ID} = ?, {租赁模式} = ?, {租车时间} = ?, {还车时间} = ?, "
                       "{证件是否齐全} = ?, {租车费用} = ?, {出车里程} = ?, {出车油量} = ?, "
                       "{出车车况} = ?, {%2} = ? "
                       "where {ID} = ? and {车牌ID} = ? and {合同状态} = ?")
            .arg(schema::kContracts, schema::kSecondDriver),
        {sqlValue(c.depositCollected), c.contractNo, c.plate, c.customer, c.mode,
         dateTime(c.pickUp), dateTime(c.plannedReturn), c.documents, sqlValue(c.fee),
         optionalInt(c.out.odometerKm), optionalInt(c.out.fuelEighths), c.out.damage,
         c.secondDriver, id, oldPlate, status});
    if (!updated) {
        if (updated.failure().kind == Failure::Kind::UniqueViolation)
            return ended(Outcome::CarTaken);
        return failed(updated.failure());
    }
    if (updated.rowsAffected() != 1) return staleOutcome(id, status);
    if (const Status price = checkPrice(c); !price) return price;
    if (status == schema::kContractOpen && c.plate != oldPlate) {
        const Result<> taken =
            m_db.ExeSql(kTakeFreeCar, {schema::kCarInUse, c.plate, schema::kCarAvailable});
        if (!taken) return failed(taken.failure());
        if (taken.rowsAffected() != 1) return ended(Outcome::CarTaken);
        if (const Result<> freed = m_db.ExeSql(kSetCarStatus, {schema::kCarAvailable, oldPlate});
            !freed)
            return failed(freed.failure());
    }
    if (status == schema::kContractOpen) {
        if (const Status held = checkHeldBookings(actor, c, fulfilledBookings); !held) return held;
    }
    if (const Result<> logged =
            AuditLog::record(m_db, actor, AuditLog::kSaveContract, schema::kContracts, id, *before);
        !logged)
        return failed(logged.failure());
    if (const Result<> booked = ledger::append(m_db, actor, id, ledger::now(), schema::kPayDeposit,
                                               depositChange, c.paymentMethod);
        !booked)
        return failed(booked.failure());
    if (const Result<> committed = tx.commit(); !committed) return failed(committed.failure());
    RentalEvents::notifyChanged();
    return {};
}

RentalService::Status RentalService::deleteContract(const Actor& actor, qint64 id) {
    Transaction tx(m_db);
    if (!tx.isActive()) return failed(tx.failure());
    if (!rights::mayWrite(actor, schema::kContracts, rights::Write::Delete))
        return failed(
            rights::refuse(m_db, tx, actor, AuditLog::kDeleteContract, schema::kContracts, id));
    QString plate, status;
    bool found = false;
    if (const Result<> read = readCarAndStatus(id, &plate, &status, &found); !read)
        return failed(read.failure());
    if (!found) return ended(Outcome::NotFound);
    const Result<AuditLog::Row> before = AuditLog::read(m_db, schema::kContracts, id);
    if (!before) return failed(before.failure());
    const Result<> deleted =
        m_db.ExeSql(QStringLiteral("delete from {%1} where {ID} = ? and {车牌ID} = ? "
                                   "and {合同状态} = ?")
                        .arg(schema::kContracts),
                    {id, plate, status});
    if (!deleted) return failed(deleted.failure());
    if (deleted.rowsAffected() != 1) return staleOutcome(id, status);
    // A returned contract no longer holds its car, which may be out again under another one.
    if (status == schema::kContractOpen) {
        const Result<> freed = m_db.ExeSql(kSetCarStatus, {schema::kCarAvailable, plate});
        if (!freed) return failed(freed.failure());
    }
    if (const Result<> logged = AuditLog::record(m_db, actor, AuditLog::kDeleteContract,
                                                 schema::kContracts, id, *before);
        !logged)
        return failed(logged.failure());
    if (const Result<> committed = tx.commit(); !committed) return failed(committed.failure());
    RentalEvents::notifyChanged();
    return {};
}

RentalService::Status RentalService::returnCar(const Actor& actor, qint64 id, const ReturnRecord& r,
                                               ReturnHold* hold) {
    Transaction tx(m_db);
    if (!tx.isActive()) return failed(tx.failure());
    // The row taken before it is read: another desk's correction lands before this read or after
    // this write, never in between.
    const Result<Recordset> stored = m_db.OpenRecordset(
        m_db.lockingSelect(QStringLiteral("{车牌ID}, {客户ID}, {租赁模式}, {租车时间}, {出车里程}, "
                                          "{出车油量}, {出车车况}"),
                           QStringLiteral("{%1}").arg(schema::kContracts),
                           QStringLiteral("{ID} = ?")),
        {id});
    if (!stored) return failed(stored.failure());
    if (stored->isEmpty()) return ended(Outcome::NotFound);
    const Result<AuditLog::Row> before = AuditLog::read(m_db, schema::kContracts, id);
    if (!before) return failed(before.failure());
    // Settled against the deposit as stored: what the customer pays on top, or gets back.
    const Money owed =
        r.actualCharge -
        moneyFromStored(before->value(QStringLiteral("实收押金费用"))).value_or(Money());
    if (owed != Money() && !ledger::isPaymentMethod(r.paymentMethod))
        return refused(Outcome::NoPaymentMethod, ledger::kNoMethodMessage);
    // Against the readings as stored, not as some window last showed them.
    if (const auto wrong =
            handover::checkReturn(handOverAt(*stored, QStringLiteral("出车")), r.back))
        return {Outcome::HandOverRefused, {wrong->message}, -1, wrong->reading};
    // A pick-up another desk changed since the window loaded it is priced and kept; a correction
    // made here as well would overwrite theirs.
    const QDateTime storedPickUp = dateTimeAt(*stored, QStringLiteral("租车时间"));
    const QDateTime loaded = r.loadedPickUp.value_or(r.pickUp);
    const bool overtaken = storedPickUp != loaded;
    if (overtaken && r.pickUp != loaded) return staleOutcome(id, schema::kContractOpen);
    const QDateTime pickUp = overtaken ? storedPickUp : r.pickUp;
    const Result<> closed = m_db.ExeSql(
        QStringLiteral("update {%1} set {合同状态} = ?, {实际租车费用} = ?, "
                       "{租车时间} = ?, {还车时间} = ?, {归还日期} = ?, {加油费} = ?, "
                       "{罚单} = ?, {维修费用} = ?, {超时时间} = ?, {其它费用} = ?, {备注} = ?, "
                       "{还车里程} = ?, {还车油量} = ?, {还车车况} = ? "
                       "where {ID} = ? and {合同状态} = ?")
            .arg(schema::kContracts),
        {schema::kContractReturned, sqlValue(r.actualCharge), dateTime(pickUp),
         dateTime(r.plannedReturn), dateTime(r.actualReturn), sqlValue(r.fuel), sqlValue(r.fine),
         sqlValue(r.repair), r.overtimeHours, sqlValue(r.other), r.remark,
         optionalInt(r.back.odometerKm), optionalInt(r.back.fuelEighths), r.back.damage, id,
         schema::kContractOpen});
    if (!closed) return failed(closed.failure());
    if (closed.rowsAffected() != 1) return staleOutcome(id, schema::kContractOpen);
    // The figures the clerk saw no longer hold for a pick-up changed meanwhile: the window has
    // to load the contract again, a new total of its own would price the old pick-up once more.
    if (const Status price = checkReturnPrice(*stored, pickUp, r,
                                              overtaken ? Outcome::Changed : Outcome::PriceChanged);
        !price)
        return price;
    if (const Result<> freed = m_db.ExeSql(
            kSetCarStatus, {schema::kCarAvailable, stored->text(0, QStringLiteral("车牌ID"))});
        !freed)
        return failed(freed.failure());
    if (const Result<> logged =
            AuditLog::record(m_db, actor, AuditLog::kReturn, schema::kContracts, id, *before);
        !logged)
        return failed(logged.failure());
    const QDateTime at = ledger::now();
    const Money kept = holdFor(-owed, r.violationDeposit);
    const QDate due = holdDueDate(r.actualReturn, r.holdDays);
    for (const auto& [type, amount] :
         {std::pair{owed > Money() ? schema::kPayTopUp : schema::kPayRefund, owed},
          std::pair{schema::kPayHold, kept}}) {
        if (const Result<> booked =
                ledger::append(m_db, actor, id, at, type, amount, r.paymentMethod);
            !booked)
            return failed(booked.failure());
    }
    if (kept != Money()) {
        if (const Result<> held = HoldService::keep(m_db, actor, id, kept, at, due); !held)
            return failed(held.failure());
    }
    if (const Result<> committed = tx.commit(); !committed) return failed(committed.failure());
    if (hold) *hold = {kept, kept != Money() ? due : QDate()};
    RentalEvents::notifyChanged();
    return {};
}
