#pragma once

#include <QList>
#include <QString>

#include "rental/Money.h"
#include "reports/ReportPeriod.h"
#include "util/Result.h"

class Database;
class ReportSql;

// 营业收入: what the contracts returned in a period brought in, counted by the return's date
// (归还日期) as the home screen counts it, grouped by one key.
class RevenueReport {
public:
    enum class Grouping { Day, Month, Year, Car, MemberType, Clerk };

    struct Line {
        QString key;  // "2026-03-18", "2026-03", "2026", a plate, a member type or a clerk
        int contracts = 0;
        Money rent;      // the total less overtime and the other charges
        Money overtime;  // 超时时间 × the car's 超时费用, rounded once per contract
        Money other;     // 加油费 + 罚单 + 维修费用 + 其它费用
        Money total;     // 实际租车费用
        // The violation fines charged at the release of a hold (the ledger's 违章罚款 rows),
        // by the day the ledger took them, apart from the contracts' charge above.
        Money fines;
        Money revenue() const { return total + fines; }
    };

    // In the key's order; a day, month or year with neither a return nor a fine has no line.
    static Result<QList<Line>> load(Database& db, const ReportPeriod& period, Grouping grouping);
    // What load() sends; the benchmark runs it in the engine's own shell.
    static ReportSql statement(const Database& db, const ReportPeriod& period, Grouping grouping);
    static Line sum(const QList<Line>& lines);
};
