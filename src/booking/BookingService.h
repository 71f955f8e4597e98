#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "audit/Actor.h"
#include "booking/Booking.h"
#include "util/Result.h"

class Database;

// The writes of bookings, each one transaction on the given connection. A booking is stored only
// while its car is free for the whole period: no open contract's planned period, no other open
// booking and no repair overlaps it. Several desks may book the same car at once; the car's row
// is locked while the check and the insert run, so the second desk is told what holds the car.
class BookingService {
    Q_DISABLE_COPY(BookingService)

public:
    enum class Outcome {
        Done,
        Invalid,        // the booking itself is incomplete or late (no car, a past start, ...)
        Conflict,       // a contract, a booking or a repair holds the car in that period
        PapersRefused,  // the car's papers or the customer's licence do not hold; named
        NotFound,       // there is no booking with that ID (any more)
        NotOpen,        // the booking was already done or cancelled
        Busy,           // the database stayed locked by other desks; nothing was written
        DatabaseError,  // any other failure, with the driver's text
    };

    struct Status {
        Outcome outcome = Outcome::Done;
        Failure failure;  // the clerk's message for any outcome but Done
        explicit operator bool() const { return outcome == Outcome::Done; }
    };

    static inline const QString kNoCarMessage = QStringLiteral("请选择预订的车辆!");
    static inline const QString kUnknownCarMessage = QStringLiteral("车辆 %1 不存在!");
    static inline const QString kNoPeriodMessage = QStringLiteral("请填写预订的开始和结束时间!");
    static inline const QString kEmptyPeriodMessage =
        QStringLiteral("预订的结束时间必须晚于开始时间!");
    // Contract number, plate, start, end.
    static inline const QString kContractConflictMessage =
        QStringLiteral("该时段与合同 %1 冲突:车辆 %2 自 %3 至 %4 出租。");
    // Booking ID, plate, start, end.
    static inline const QString kBookingConflictMessage =
        QStringLiteral("该时段与预订 %1 冲突:车辆 %2 自 %3 至 %4 已被预订。");
    // Start as periodText() shows it.
    static inline const QString kPastStartMessage =
        QStringLiteral("预订的开始时间 %1 已经过去,请预订现在以后的时段!");
    static inline const QString kRepairConflictMessage =
        QStringLiteral("车辆 %1 正在维修,尚无结束日期,不能预订。");
    // Plate, the repair's planned last day.
    static inline const QString kRepairUntilMessage =
        QStringLiteral("车辆 %1 维修至 %2,只能预订 %2 以后开始的时段。");
    static inline const QString kTakenMessage =
        QStringLiteral("车辆 %1 在该时段已被其他柜台预订,请重新选择时间或车辆!");
    static inline const QString kNotFoundMessage =
        QStringLiteral("该预订已不存在,可能已被其他柜台删除!");
    static inline const QString kNotOpenMessage =
        QStringLiteral("该预订已经完成或取消,不能再修改!");
    // What the rental editor says about a car with an open booking ahead: its start; or the
    // booking's ID, start and end when it already holds the car at the pick-up.
    static inline const QString kFreeUntilMessage =
        QStringLiteral("该车已被预订,%1 之前必须还车。");
    static inline const QString kHeldAtPickUpMessage =
        QStringLiteral("该车自 %2 至 %3 已被预订(预订 %1)。");

    using Clock = std::function<QDateTime()>;

    // "Now" comes from `clock`: a booking may not start before it.
    explicit BookingService(Database& db, Clock clock = &QDateTime::currentDateTime)
        : m_db(db), m_clock(std::move(clock)) {}

    // Stores `booking` as open, made by `actor` (its id, state and createdBy are ignored; a
    // missing createdAt becomes now), provided it starts no earlier than a few minutes before
    // now. *newId receives the new booking's ID. Each write below is logged in its own
    // transaction, as `actor`'s.
    Status book(const Actor& actor, const Booking& booking, qint64* newId = nullptr);

    // What holds `plate` during [start, end), in the clerk's words; empty when the car is free.
    // `ignoreBooking` is left out of the check (a booking being turned into a contract).
    Result<QString> conflictFor(const QString& plate, const QDateTime& start, const QDateTime& end,
                                qint64 ignoreBooking = -1);

    // Open booking `id` becomes cancelled, or done (the contract was written). Done is marked
    // inside the caller's open transaction, the contract's, when there is one.
    Status cancel(const Actor& actor, qint64 id);
    Status markDone(const Actor& actor, qint64 id);

    Status load(qint64 id, Booking* out);

    // The open bookings of `plate` that overlap [start, end), the first to start first. An
    // invalid `end` means the period has no end yet.
    Result<QList<Booking>> openOverlapping(const QString& plate, const QDateTime& start,
                                           const QDateTime& end);

    // Takes car `plate`'s row until the transaction ends, as a booking of the car does.
    Result<> holdCar(const QString& plate);

    // Until when `plate` may be rented from `from` on, as the rental editor says it; empty
    // when no open booking of the car ends after `from`.
    Result<QString> freeUntilText(const QString& plate, const QDateTime& from);

    // How periods are shown in the messages.
    static QString periodText(const QDateTime& when);

private:
    static Status ended(Outcome outcome, const QString& text = {});
    static Status failed(const Failure& failure);
    Status close(const Actor& actor, qint64 id, const QString& state, const QString& action);
    Result<> lockCar(const QString& plate, bool* found, QString* carStatus);

    Database& m_db;
    Clock m_clock;
};
