#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "rental/Money.h"
#include "rental/StoredAmount.h"
#include "util/Result.h"

// Pricing of a rental from the car's tariffs, the rental mode, the period and the customer's
// member discount. No database and no window: the caller looks the values up (FeeLookup) and
// shows the result.

enum class RentalMode { Daily, Weekly, Monthly, Other };

// "日租", "周租" or "月租" after trimming; any other text is Other.
RentalMode rentalModeOf(const QString& modeText);
// The car's tariff column for a mode ("日租金", "周租金", "月租金"); empty for Other. Only these
// three names ever reach a statement, whatever the mode text says.
QString tariffColumnOf(RentalMode mode);

// Calendar-day boundaries from start to end, times of day ignored (negative when end is earlier).
qint64 calendarDayDifference(const QDate& start, const QDate& end);

// Saturdays and Sundays among start, start + 1, ..., end - 1, plus one when end is a Sunday.
// Defined for end >= start.
int WeekendDayCount(QDate start, QDate end);

// Weeks beginning on Sunday: the Sundays after start up to and including end.
int sundaysBetween(const QDate& start, const QDate& end);

inline const QString kPeriodErrorMessage = QStringLiteral("时间设置有误! 无法还车!");

struct FeeInput {
    QString plate;
    QString customer;
    QString mode;  // trimmed before it is compared
    QDateTime start;
    QDateTime end;
};

// What the lookups found; nothing means no row or NULL. The car's amounts as stored, decimals
// beyond the cent included: the fee is rounded once, from them.
struct FeeValues {
    std::optional<StoredAmount> carDeposit;
    std::optional<StoredAmount> modeTariff;     // needed for the three known modes only
    std::optional<StoredAmount> weekendTariff;  // needed for daily rentals only
    std::optional<QString> memberType;  // nothing: the customer view does not list the customer
    std::optional<double> discountRate;
};

struct FeeResult {
    enum class Error { None, Period, MissingValue, Database };

    Error error = Error::None;
    Failure failure;  // the clerk's message when !ok()
    bool ok() const { return error == Error::None; }

    RentalMode mode = RentalMode::Other;
    qint64 dayDifference = 0;
    int units = 0;
    int weekendDays = 0;   // daily mode: weekend days charged, never more than units
    int ordinaryDays = 0;  // daily mode: units - weekendDays, never negative
    // Each amount rounded once to the cent from the stored values: the car's deposit, the fee
    // (tariff × units) and the discounted fee (tariff × units × rate, not the rounded fee × rate).
    Money carDeposit;
    Money fee;
    double discountRate = 0;
    Money discountedFee;
    Money coverAmount;  // car deposit + discounted fee, the two amounts the clerk is shown
    QString memberType;

    QString modeLine;  // empty for a mode outside the three
    QString memberLine;
    QString discountLine;

    // The explanation lines in order, the mode line only when there is one.
    QStringList lines() const;
};

FeeResult calculateFee(const FeeInput& input, const FeeValues& values);
