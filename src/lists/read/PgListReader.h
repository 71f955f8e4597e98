#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>

#include "lists/read/ListLoader.h"

class Database;
class ListBatcher;

// Reads a list's rows from a QPSQL connection through libpq itself. Qt's driver runs a statement
// with values as a server-side EXECUTE, which PostgreSQL computes to the end before the first
// row, and turns every timestamp into a QDateTime; here the values travel bound
// (PQsendQueryParams, as text) and the rows come one by one as the server sends them
// (single-row mode), every cell read from its text by the list's own parsers.
class PgListReader {
public:
    // The libpq connection behind `db`, when it is an open QPSQL connection in good order.
    static bool canRead(const Database& db);
    // False when the server has already ended the idle connection behind `db` (a restart, an
    // idle-session limit): looks at what has arrived without asking the server anything.
    static bool stillConnected(const Database& db);

    // Runs the statement (in the Database's {identifier} form, values as Database::bindable
    // gives them) and feeds the batcher; the outcome gets the error or the cancellation, and the
    // columns of an empty result. The connection is left idle for the next statement.
    static void stream(Database& db, const QString& statement, const QVariantList& values,
                       const std::atomic<bool>* cancel, ListBatcher& batcher,
                       ListLoader::Outcome* outcome);

    // A read-only transaction whose statements all see the database as it is now; endSnapshot()
    // ends it. False, with the server's reason, when it could not begin.
    static bool beginSnapshot(Database& db, QString* error);
    static void endSnapshot(Database& db);

    // "?" outside quotes and comments as libpq's "$1", "$2", ...
    static QString numberedPlaceholders(const QString& sql);
};
