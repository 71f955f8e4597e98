#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include "rental/Money.h"
#include "util/Result.h"

class Database;

// The desk's close of a day (日结): what moved through the till, by method and by type, and how
// many cars went out and came back, for one clerk or (an empty name) every clerk.
struct DailyClose {
    struct Line {
        QString name;
        Money amount;
        int count = 0;
    };
    QDate day;
    QString clerk;
    QList<Line> byMethod;  // in the order the windows offer the methods; only those used
    QList<Line> byType;    // in the order of the ledger's types; only those used
    Money total;
    int rentOuts = 0;
    int returns = 0;
};

// The ledger's types in the order a close lists them.
const QStringList& ledgerTypes();

Result<DailyClose> dailyClose(Database& db, const QDate& day, const QString& clerk);

// The statements dailyClose() sends, with their values, for the engines' own shells to run: the
// ledger's sums by method and type, then the trail's rent-outs and returns.
struct DailyCloseStatement {
    QString sql;
    QVariantList values;
};
QList<DailyCloseStatement> dailyCloseStatements(const QDate& day, const QString& clerk);
