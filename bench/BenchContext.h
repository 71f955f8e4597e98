#pragma once

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include "data/ConnectionSettings.h"

class Database;
struct ListScreenConfig;

// What every benchmark needs: the database under test, the anchor tools and the run count.
struct BenchContext {
    QString dbPath;
    QString sqliteShell;  // empty when the sqlite3 shell is not installed
    QString workDir;      // scratch space: exports, the start-up program's directory
    int runs = 5;
    QRegularExpression loadLines;  // --lines: the load lines measured (empty pattern: all)
    Database* db = nullptr;        // CurrentDb(), open on dbPath

    // The same data on a PostgreSQL server, read through QPSQL and through psqlODBC; psqlShell
    // is the anchor. Empty server: no server lines.
    ConnectionSettings psql;
    ConnectionSettings odbc;
    QString psqlShell;
    bool hasServer() const { return !psql.server.isEmpty(); }

    // Set when a line failed (an anchor's row count differs from ours): the run exits non-zero.
    mutable bool failed = false;
};

// The generated shop's last day, 2024-12-31 17:00: its open contracts were signed in the month
// before 2025-01-01.
QDateTime benchNow();

// Prints "name failed" for a line that cannot be measured, says why on stderr, and makes the run
// exit non-zero.
void failLine(const BenchContext& ctx, const QString& name, const QString& why);

// The list screens measured: the shipped rental list (open contracts only), the same screen
// over every contract, and the query screen over vFind.
ListScreenConfig screenConfig(const QString& name);
ListScreenConfig allContractsConfig();

// The number of rows the screen's query returns; -1 on failure.
int expectedRows(Database& db, const ListScreenConfig& config);
