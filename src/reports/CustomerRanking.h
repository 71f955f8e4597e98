#pragma once

#include <QList>
#include <QString>

#include "rental/Money.h"
#include "reports/ReportPeriod.h"
#include "util/Result.h"

class Database;
class ReportSql;

// 客户排行: per customer, the revenue of the contracts returned in a period (by 归还日期, as the
// revenue report counts) and the rentals picked up in it.
class CustomerRanking {
public:
    enum class By { Revenue, Rentals };

    struct Line {
        QString customer;  // the contract's customer text, name and identity number
        Money revenue;
        int rentals = 0;
    };

    // The lines the report shows.
    static constexpr int kShown = 20;

    // What load() sends; the benchmark runs it in the engine's own shell.
    static ReportSql statement(const Database& db, const ReportPeriod& period, By by, int count);
    // Highest first, ties by customer; at most `count` lines.
    static Result<QList<Line>> load(Database& db, const ReportPeriod& period, By by, int count);
};
