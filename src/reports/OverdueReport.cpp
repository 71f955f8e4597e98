#include "reports/OverdueReport.h"

#include <QMap>

#include "desk/DeskQueries.h"

Result<OverdueReport::Figures> OverdueReport::load(Database& db, const QDateTime& now) {
    Result<DeskFigures> desk = DeskQueries(db).load(now);
    if (!desk) return desk.failure();
    Figures f;
    f.contracts = desk->overdue;
    QMap<qint64, Bucket> buckets;
    for (const DeskContract& c : f.contracts) {
        Bucket& b = buckets[daysLate(c.hoursLate)];
        b.daysLate = daysLate(c.hoursLate);
        ++b.contracts;
        b.overtime = b.overtime + c.overtime.value_or(Money());
        f.overtime = f.overtime + c.overtime.value_or(Money());
    }
    f.byDays = buckets.values();
    return f;
}
