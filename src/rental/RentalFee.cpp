#include "rental/RentalFee.h"

#include <algorithm>

#include "data/Schema.h"
#include "util/NumberText.h"

RentalMode rentalModeOf(const QString& modeText) {
    const QString mode = modeText.trimmed();
    if (mode == schema::kModeDaily) return RentalMode::Daily;
    if (mode == schema::kModeWeekly) return RentalMode::Weekly;
    if (mode == schema::kModeMonthly) return RentalMode::Monthly;
    return RentalMode::Other;
}

QString tariffColumnOf(RentalMode mode) {
    switch (mode) {
        case RentalMode::Daily:
            return QStringLiteral("日租金");
        case RentalMode::Weekly:
            return QStringLiteral("周租金");
        case RentalMode::Monthly:
            return QStringLiteral("月租金");
        case RentalMode::Other:
            break;
    }
    return {};
}

qint64 calendarDayDifference(const QDate& start, const QDate& end) {
    return start.daysTo(end);
}

int WeekendDayCount(QDate start, QDate end) {
    const qint64 n = calendarDayDifference(start, end);
    const qint64 weeks = n / 7;
    const qint64 rest = n % 7;
    const int wd = end.dayOfWeek() % 7 + 1;  // Sunday 1, Monday 2, ... Saturday 7
    if (rest + 1 > wd) return int(2 * weeks + 2);
    if (rest + 1 == wd) return int(2 * weeks + 1);
    return int(2 * weeks);
}

int sundaysBetween(const QDate& start, const QDate& end) {
    // Julian day numbers that are Sundays are 6 modulo 7.
    auto sundaysUpTo = [](const QDate& d) {
        const qint64 jd = d.toJulianDay() + 1;
        return jd >= 0 ? jd / 7 : (jd - 6) / 7;
    };
    return int(sundaysUpTo(end) - sundaysUpTo(start));
}

QStringList FeeResult::lines() const {
    QStringList out;
    if (!modeLine.isEmpty()) out << modeLine;
    out << memberLine << discountLine;
    return out;
}

namespace {

FeeResult failure(FeeResult::Error error, const QString& text) {
    FeeResult r;
    r.error = error;
    r.failure.text = text;
    return r;
}

QString missingCarValue(const QString& plate, const QString& what) {
    return QStringLiteral("找不到车辆 %1 的%2!").arg(plate, what);
}

}  // namespace

FeeResult calculateFee(const FeeInput& input, const FeeValues& values) {
    const qint64 days = calendarDayDifference(input.start.date(), input.end.date());
    if (!input.start.isValid() || !input.end.isValid() || days < 0)
        return failure(FeeResult::Error::Period, kPeriodErrorMessage);

    const QString modeText = input.mode.trimmed();
    const RentalMode mode = rentalModeOf(modeText);
    const auto missing = FeeResult::Error::MissingValue;
    if (!values.carDeposit)
        return failure(missing, missingCarValue(input.plate, QStringLiteral("押金")));
    if (mode != RentalMode::Other && !values.modeTariff)
        return failure(missing, missingCarValue(input.plate, tariffColumnOf(mode)));
    if (mode == RentalMode::Daily && !values.weekendTariff)
        return failure(missing, missingCarValue(input.plate, QStringLiteral("周末租金")));
    if (!values.memberType)
        return failure(missing, QStringLiteral("找不到客户 %1 的会员类型!").arg(input.customer));
    if (!values.discountRate)
        return failure(missing, QStringLiteral("客户 %1 没有打折率!").arg(input.customer));

    FeeResult r;
    r.mode = mode;
    r.dayDifference = days;
    r.carDeposit = values.carDeposit->rounded();
    StoredAmount fee;
    switch (mode) {
        case RentalMode::Daily: {
            r.units = int(std::max<qint64>(days, 1));
            // A Saturday pick-up returned on the Sunday counts two weekend days in one unit:
            // charge at most one weekend day per unit.
            r.weekendDays =
                std::min(WeekendDayCount(input.start.date(), input.end.date()), r.units);
            r.ordinaryDays = r.units - r.weekendDays;
            fee = *values.weekendTariff * r.weekendDays + *values.modeTariff * r.ordinaryDays;
            r.modeLine = modeText + QStringLiteral(" 周末数 ") + QString::number(r.weekendDays) +
                         QStringLiteral(" 非周末数 ") + QString::number(r.ordinaryDays);
            break;
        }
        case RentalMode::Weekly:
        case RentalMode::Monthly: {
            const QDate s = input.start.date();
            const QDate e = input.end.date();
            const int counted = mode == RentalMode::Weekly
                                    ? sundaysBetween(s, e)
                                    : (e.year() - s.year()) * 12 + (e.month() - s.month());
            r.units = std::max(counted, 1);
            fee = *values.modeTariff * r.units;
            r.modeLine = modeText + QStringLiteral(" 数 ") + QString::number(r.units);
            break;
        }
        case RentalMode::Other:
            break;
    }
    r.memberType = *values.memberType;
    r.discountRate = *values.discountRate;
    r.fee = fee.rounded();
    r.discountedFee = fee.times(r.discountRate);
    r.coverAmount = r.carDeposit + r.discountedFee;
    r.memberLine = QStringLiteral(" 会员类型 : ") + r.memberType;
    r.discountLine = QStringLiteral("  打折率 ") + numberText(r.discountRate) +
                     QStringLiteral("  原金额 ") + r.fee.text() + QStringLiteral(" 折扣后 ") +
                     r.discountedFee.text();
    return r;
}
