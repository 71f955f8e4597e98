#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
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

    // The repair's planned last day, read as the car editor stores it (yyyy-MM-dd), and so
    // every other stored day.
    static std::optional<QDate> repairEnd(const QString& stored);

    // The papers a rental of car `plate` by `drivers` (display texts; empty ones are left out)
    // relies on: the car's 交强险, 商业险 and 年检 and each driver's licence must hold through
    // `until` (the planned return; invalid: through `today`), and the licence's class must
    // cover the car's. A date-only end is valid through the whole of that day, so a paper ending
    // on the return's day holds and one ending the day before does not. An empty date or licence
    // class is not checked (a shop's older rows); an unknown car or customer is left to the
    // other rules.
    Result<std::optional<QString>> papersRefusal(const QString& plate, const QStringList& drivers,
                                                 const QDateTime& until, const QDate& today);

    // Whether a licence of class `licence` may drive a car needing `car` ("C1", "C2"; empty
    // reads as C1): A1, A2, A3, B1, B2 and C1 cover both, C2 covers C2 alone.
    static bool licenceCovers(const QString& licence, const QString& car);
    // The classes a licence may have and a car may need, as the editors offer them.
    static const QStringList& licenceClasses();
    static const QStringList& carClasses();

private:
    Database& m_db;
};

inline const QString kCustomerBarred = QStringLiteral("是");
