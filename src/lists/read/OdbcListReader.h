#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>

#include "lists/read/ListReader.h"

class Database;

// Reads a list's rows from a QODBC connection to psqlODBC through the ODBC API itself: Qt's
// driver asks for each cell on its own and turns every timestamp into a QDateTime, and psqlODBC
// spends about a microsecond on every cell it hands over. So the server writes each row as one
// record text, which is split as the libpq reader's cells are read, while a second thread
// fetches the next rows. Columns a record text would not carry faithfully come the general way
// instead: in blocks into bound column buffers, texts as UTF-16, date-times as their fields. The
// values stay bound either way.
class OdbcListReader : public ListReader {
public:
    OdbcListReader(Database& db, const QString& statement, QVariantList values,
                   const std::atomic<bool>* cancel);

    // An open QODBC connection to psqlODBC (the driver this is proven on), whose driver reads
    // blocks of rows.
    static bool canRead(const Database& db);

    // Whether a long result of `statement` may be read in two parts at once, over two server
    // sessions in one snapshot: `db` is a list connection, the statement is ordered by one
    // column alone, and the program may run on more than one processor.
    static bool mayReadInTwoParts(const Database& db, const QString& statement);

    // psqlODBC lists read from a cursor, which lives in a transaction (psqlODBC's own, held
    // past the commit it makes outside one, would have the server store the whole rest).
    bool readsInTransaction() const override { return true; }
    bool readsScreenFirst() const override { return true; }
    // When the statement may be read in two parts, the snapshot is exported for the second
    // session (unless the server cannot).
    Result<> beginSnapshot() override;
    void endSnapshot() override;
    void read(const QString& sql, ListBatcher& batcher, ListReadOutcome* outcome) override;

    // Lists read in two parts at once (see the reader), since the program started: for the tests.
    static int readsInTwoParts();

private:
    const bool m_inTwoParts;
    QString m_snapshot;  // the exported snapshot's name, if any
};
