#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "rental/Money.h"
#include "util/Result.h"

class Database;
class ReportSql;

// 押金台账: the deposits the shop holds now, one line per open contract, oldest pick-up first.
// Deposits held against violations, once the shop records them, are a second list beside this
// one with its own total.
class DepositReport {
public:
    struct Line {
        QString contractNo;
        QString plate;
        QString customer;
        QDateTime pickUp;
        QDateTime plannedReturn;
        Money deposit;
    };

    static Result<QList<Line>> load(Database& db);
    // What load() sends; the benchmark runs it in the engine's own shell.
    static ReportSql statement(const Database& db);
    static Money total(const QList<Line>& lines);
};
