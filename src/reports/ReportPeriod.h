#pragma once

#include <QDate>
#include <QDateTime>

// The days a report covers, both ends included: from 00:00 of the first day up to, not
// including, 00:00 of the day after the last, so a return at 23:59:59 of the last day counts and
// one at 00:00:00 of the next does not.
struct ReportPeriod {
    QDate first;
    QDate last;

    QDateTime start() const { return QDateTime(first, QTime(0, 0)); }
    QDateTime end() const { return QDateTime(last.addDays(1), QTime(0, 0)); }
    qint64 days() const { return first.daysTo(last) + 1; }
};
