#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "reports/ReportPeriod.h"
#include "util/Result.h"

class Database;
class ReportSql;

// 车辆利用率: per car, the hours it was out within a period over the hours it could have been.
// A contract counts from pick-up to its return (an open one to its planned return, or to now
// once that has passed), cut to the period. A car under repair could not be rented from the
// report's day to its 维修结束日期 (to the period's end without one): the repair the shop keeps
// is the current one, so an earlier repair leaves no days out.
class UtilisationReport {
public:
    struct Line {
        QString plate;
        QString name;
        double rentedHours = 0;
        double availableHours = 0;
        int repairDays = 0;
        double idleHours() const { return availableHours - rentedHours; }
        // 0..1; 0 for a car that could not be rented at all.
        double ratio() const { return availableHours > 0 ? rentedHours / availableHours : 0; }
    };

    // Every car by plate.
    static Result<QList<Line>> load(Database& db, const ReportPeriod& period, const QDateTime& now);
    // What load() sends; the benchmark runs it in the engine's own shell.
    static ReportSql statement(const Database& db, const ReportPeriod& period,
                               const QDateTime& now);
    // Hours rented over hours available across the fleet.
    static double fleetRatio(const QList<Line>& lines);
    // The `count` cars that stood idle longest, longest first.
    static QList<Line> idlest(QList<Line> lines, int count);
};
