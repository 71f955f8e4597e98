#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>

#include "browse/ListLoader.h"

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

    // As PgListReader's: a read-only transaction in one snapshot.
    static bool beginSnapshot(Database& db, QString* error);
    static void endSnapshot(Database& db);

    // As PgListReader::stream.
    static void stream(Database& db, const QString& statement, const QVariantList& values,
                       const std::atomic<bool>* cancel, ListBatcher& batcher,
                       ListLoader::Outcome* outcome);
};
