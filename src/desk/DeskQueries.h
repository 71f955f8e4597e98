#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include "desk/DeskFigures.h"
#include "util/Result.h"

class Database;

// The home screen's figures, read in a handful of statements that the indexes of the contracts
// table serve (status with planned return, status with return date, pick-up time). "Now" comes
// in as an argument, so the day boundaries are the caller's: today runs from 00:00 to the next
// 00:00 of now's date.
class DeskQueries {
    Q_DISABLE_COPY(DeskQueries)

public:
    static constexpr int kChartDays = 30;

    // One statement as sent: identifiers in braces, values bound in order.
    struct Statement {
        QString sql;
        QVariantList values;
    };

    explicit DeskQueries(Database& db) : m_db(db) {}

    Result<DeskFigures> load(const QDateTime& now);

    // What load() sends, in order: car counts, deposits held, open contracts due before tomorrow,
    // rentals per day, revenue per day. The benchmark runs the same ones in the sqlite3 shell.
    QList<Statement> statements(const QDateTime& now) const;

private:
    // How the chart's days are read: a column per day, or a row per day with its date.
    bool dayPerColumn() const;

    Database& m_db;
};
