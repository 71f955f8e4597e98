#include "desk/DeskFigures.h"

#include <cmath>
#include <cstdlib>

namespace desk {

qint64 centsOf(double amount) {
    return std::llround(amount * 100.0);
}

QString centsText(qint64 cents) {
    const qint64 magnitude = std::llabs(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

qint64 hoursLate(const QDateTime& plannedReturn, const QDateTime& now) {
    if (!plannedReturn.isValid() || !now.isValid()) return 0;
    const qint64 seconds = plannedReturn.secsTo(now);
    if (seconds <= 0) return 0;
    return (seconds + 3599) / 3600;
}

qint64 overtimeCents(qint64 hours, double hourlyRate) {
    return hours * centsOf(hourlyRate);
}

}  // namespace desk
