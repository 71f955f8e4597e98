#include "desk/DeskFigures.h"

#include "rental/Money.h"

namespace desk {

qint64 hoursLate(const QDateTime& plannedReturn, const QDateTime& now) {
    if (!plannedReturn.isValid() || !now.isValid()) return 0;
    const qint64 seconds = plannedReturn.secsTo(now);
    if (seconds <= 0) return 0;
    return (seconds + 3599) / 3600;
}

qint64 overtimeCents(qint64 hours, double hourlyRate) {
    return (Money::fromNumber(hourlyRate) * hours).cents();
}

}  // namespace desk
