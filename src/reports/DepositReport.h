#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "rental/Money.h"
#include "util/Result.h"

class Database;
class ReportSql;

// 押金台账: the deposits the shop holds now. First one line per open contract, oldest pick-up
// first; then one per violation deposit still kept back after its return, falling due first.
class DepositReport {
public:
    enum class Kind { OpenContract, ViolationHold };

    struct Line {
        Kind kind = Kind::OpenContract;
        QString contractNo;
        QString plate;
        QString customer;
        // A violation deposit: when it was kept back, and the day it falls due.
        QDateTime pickUp;
        QDateTime plannedReturn;
        Money deposit;
    };

    static Result<QList<Line>> load(Database& db);
    // What load() sends; the benchmark runs it in the engine's own shell.
    static ReportSql statement(const Database& db);
    // What the lines of one kind hold together.
    static Money total(const QList<Line>& lines, Kind kind);
};
