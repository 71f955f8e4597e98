#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>

#include "lists/read/ListReader.h"

class Database;

// Reads a list's rows from a QPSQL connection through libpq itself. Qt's driver runs a statement
// with values as a server-side EXECUTE, which PostgreSQL computes to the end before the first
// row, and turns every timestamp into a QDateTime; here the values travel bound
// (PQsendQueryParams, as text) and the rows come one by one as the server sends them
// (single-row mode), every cell read from its text by the list's own parsers.
class PgListReader : public ListReader {
public:
    PgListReader(Database& db, QVariantList values, const std::atomic<bool>* cancel);

    // The libpq connection behind `db`, when it is an open QPSQL connection in good order.
    static bool canRead(const Database& db);
    // False when the server has already ended the idle connection behind `db` (a restart, an
    // idle-session limit): looks at what has arrived without asking the server anything.
    static bool stillConnected(const Database& db);

    // Leaves the connection idle for the next statement.
    void read(const QString& sql, ListBatcher& batcher, ListReadOutcome* outcome) override;
    bool readsScreenFirst() const override { return true; }
    Result<> beginSnapshot() override;
    void endSnapshot() override;

    // "?" outside quotes and comments as libpq's "$1", "$2", ...
    static QString numberedPlaceholders(const QString& sql);
};
