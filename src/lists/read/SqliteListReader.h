#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>

#include "lists/read/ListReader.h"

class Database;
struct sqlite3;

// Reads a list's rows from an SQLite file through SQLite's own API, on a read-only handle of the
// loader's own (opened on first use, one thread's alone, so without SQLite's mutexes). Qt's
// driver turns every cell into UTF-16 and a QVariant on the way; here texts go from SQLite's
// UTF-8 into the column storage, numbers as they are stored. The cells and their kinds are
// those the Qt SQL reader gives.
class SqliteListReader : public ListReader {
public:
    SqliteListReader(Database& db, QVariantList values, const std::atomic<bool>* cancel);
    ~SqliteListReader() override;

    // Whether `db` is an open connection to an SQLite file that this reader sees as `db` does:
    // not in a transaction of its own, whose writes another handle would not see yet.
    static bool canRead(const Database& db);

    void read(const QString& sql, ListBatcher& batcher, ListReadOutcome* outcome) override;

    // The first rows are read on the caller's thread alone, so that a short list waits for no
    // thread to start; after them a thread of the reader's own steps the statement a few blocks
    // ahead while the caller puts the cells into the columns (tests lower it).
    static constexpr int kRowsReadAlone = 4096;
    static void setRowsReadAlone(int rows);

private:
    Result<> open();

    sqlite3* m_handle = nullptr;
};
