#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>
#include <memory>
#include <utility>

#include "data/ColumnKind.h"
#include "lists/read/ListBatching.h"
#include "util/Result.h"

class Database;
class ListBatcher;
class ListData;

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

    // Whether every read needs a transaction around it (a cursor lives in one). Not by default.
    virtual bool readsInTransaction() const { return false; }
    // Whether a first screenful may be read by a statement of its own, in one snapshot with the
    // whole result after it (see ListBatching::screenFirst). Not by default.
    virtual bool readsScreenFirst() const { return false; }
    // A read-only transaction whose statements all see the database as it is now; endSnapshot()
    // ends it, also after a failure or a cancel. None by default: a reader that reads neither in
    // a transaction nor screen first runs one statement a load.
    virtual Result<> beginSnapshot() { return {}; }
    virtual void endSnapshot() {}

    // `statement` in parentheses, for a select around it: without a closing ";", and on lines of
    // its own, so that a comment at its end stays a comment.
    static QString asSubquery(const QString& statement);

    // Whether `cancel` (none: never) asks a read to stop.
    static bool isCancelled(const std::atomic<bool>* cancel) {
        return cancel && cancel->load(std::memory_order_relaxed);
    }
    // Adds a column to `columns`, of the kind for its name and the type Qt's driver would report
    // for it, so that every reader gives the kinds the Qt SQL reader gives. Returns the kind.
    static ColumnKind addColumn(ListData& columns, const QString& name, QMetaType::Type reported);

protected:
    // Reads on `db`'s connection with the statement's bound values; `cancel` is polled between
    // rows.
    ListReader(Database& db, QVariantList values, const std::atomic<bool>* cancel)
        : m_db(db), m_values(std::move(values)), m_cancel(cancel) {}

    // Whether the caller has asked the read to stop; if so, the outcome says it was cancelled.
    bool stopsAtCancel(ListReadOutcome* outcome) const {
        if (!isCancelled(m_cancel)) return false;
        outcome->cancelled = true;
        return true;
    }

    Database& m_db;
    const QVariantList m_values;
    const std::atomic<bool>* const m_cancel;
};
