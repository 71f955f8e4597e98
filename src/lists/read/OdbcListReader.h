#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>

#include "lists/read/ListLoader.h"

class Database;
class ListBatcher;

// Reads a list's rows from a QODBC connection to psqlODBC through the ODBC API itself: Qt's
// driver asks for each cell on its own and turns every timestamp into a QDateTime, and psqlODBC
// spends about a microsecond on every cell it hands over. So the server writes each row as one
// record text, which is split as the libpq reader's cells are read, while a second thread
// fetches the next rows. Columns a record text would not carry faithfully come the general way
// instead: in blocks into bound column buffers, texts as UTF-16, date-times as their fields. The
// values stay bound either way.
class OdbcListReader {
public:
    // An open QODBC connection to psqlODBC (the driver this is proven on), whose driver reads
    // blocks of rows.
    static bool canRead(const Database& db);

    // Whether a long result of `statement` may be read in two parts at once, over two server
    // sessions in one snapshot: `db` is a list connection, the statement is ordered by one
    // column alone, and the program may run on more than one processor.
    static bool mayReadInTwoParts(const Database& db, const QString& statement);

    // As PgListReader's: a read-only transaction in one snapshot. With `exported`, the snapshot
    // is exported for a second session, and `*exported` is its name (empty when the server
    // could not).
    static bool beginSnapshot(Database& db, QString* error, QString* exported = nullptr);
    static void endSnapshot(Database& db);

    // Lists read in two parts at once (see the reader), since the program started: for the tests.
    static int readsInTwoParts();

    // As PgListReader::stream; `snapshot` is the exported one's name, if any.
    static void stream(Database& db, const QString& statement, const QVariantList& values,
                       const QString& snapshot, const std::atomic<bool>* cancel,
                       ListBatcher& batcher, ListLoader::Outcome* outcome);
};
