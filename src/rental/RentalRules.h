#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "util/Result.h"

class Database;

// Who and what may be rented, asked by renting out and by bookings alike. Each answer is
// nothing when the rental may go ahead, or the clerk's message saying why not.
class RentalRules {
public:
    explicit RentalRules(Database& db) : m_db(db) {}

    // `customer` is the display text contracts store (客户名称 + " " + 身份证号). A customer
    // marked "禁止租车" is refused with the reason recorded.
    Result<std::optional<QString>> customerRefusal(const QString& customer);

    // A car "维修" holds up to and including the repair's planned last day, or for every period
    // while it has none.
    struct Repair {
        std::optional<QDate> lastDay;
        bool holds(const QDateTime& start) const { return !lastDay || start.date() <= *lastDay; }
    };
    // The repair car `plate` is under; nothing when it is not "维修".
    Result<std::optional<Repair>> repairOf(const QString& plate);

    // A rental of a car whose repair holds it at the period's start is refused; the message
    // names the repair.
    Result<std::optional<QString>> repairRefusal(const QString& plate, const QDateTime& start,
                                                 const QDateTime& end);

    // The repair's planned last day, read as the car editor stores it.
    static std::optional<QDate> repairEnd(const QString& stored);

private:
    Database& m_db;
};

inline const QString kCustomerBarred = QStringLiteral("是");
