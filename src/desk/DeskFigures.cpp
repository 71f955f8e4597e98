#include "desk/DeskFigures.h"

namespace desk {

qint64 hoursLate(const QDateTime& plannedReturn, const QDateTime& now) {
    if (!plannedReturn.isValid() || !now.isValid()) return 0;
    const qint64 seconds = plannedReturn.secsTo(now);
    if (seconds <= 0) return 0;
    return (seconds + 3599) / 3600;
}

Money overtimeCharge(qint64 hours, StoredAmount hourlyRate) {
    return (hourlyRate * hours).rounded();
}

}  // namespace desk
