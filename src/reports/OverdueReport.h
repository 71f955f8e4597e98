#pragma once

#include <QDateTime>
#include <QList>

#include "desk/DeskFigures.h"
#include "util/Result.h"

class Database;

// 逾期统计: the open contracts past their planned return as the home screen finds them, with the
// overtime each owes as it reckons it, and their count and overtime per days late.
class OverdueReport {
public:
    struct Bucket {
        qint64 daysLate = 0;  // every begun day counts: an hour late is one day
        int contracts = 0;
        Money overtime;
    };
    struct Figures {
        QList<DeskContract> contracts;  // longest late first
        QList<Bucket> byDays;           // fewest days first
        Money overtime;
    };

    static qint64 daysLate(qint64 hoursLate) { return (hoursLate + 23) / 24; }
    static Result<Figures> load(Database& db, const QDateTime& now);
};
