#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>
#include <memory>

#include "lists/read/ListBatching.h"
#include "util/Result.h"

class Database;
class ListBatcher;

// Reads one list statement's rows on one connection into a batcher; there is one for each way
// of reading: libpq behind QPSQL, the ODBC API behind psqlODBC, SQLite's own API for an SQLite
// file, and Qt SQL for the rest.
class ListReader {
public:
    virtual ~ListReader() = default;

    // The reader for `db`'s connection. The statement is in the Database's {identifier} form,
    // its values as given; `cancel` is polled between rows.
    static std::unique_ptr<ListReader> readerFor(Database& db, const QString& statement,
                                                 const QVariantList& values,
                                                 const std::atomic<bool>* cancel);

    // Runs `sql` (the statement, or a select made around it) with the values and feeds the
    // batcher; the outcome gets the failure or the cancellation, and the columns of an empty
    // result. The rows read before either are still in the batcher.
    virtual void read(const QString& sql, ListBatcher& batcher, ListReadOutcome* outcome) = 0;

    // Whether every read needs a transaction around it (a cursor lives in one).
    virtual bool readsInTransaction() const = 0;
    // Whether a first screenful may be read by a statement of its own, in one snapshot with the
    // whole result after it (see ListBatching::screenFirst).
    virtual bool readsScreenFirst() const = 0;
    // A read-only transaction whose statements all see the database as it is now; endSnapshot()
    // ends it, also after a failure or a cancel.
    virtual Result<> beginSnapshot() = 0;
    virtual void endSnapshot() = 0;

    // `statement` in parentheses, for a select around it: without a closing ";", and on lines of
    // its own, so that a comment at its end stays a comment.
    static QString asSubquery(const QString& statement);
};
