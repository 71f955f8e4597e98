#pragma once

#include "lists/read/ListReader.h"

// Reads a list's rows through Qt SQL's own driver, row by row: SQLite, and any connection the
// other readers do not take.
class QtSqlListReader : public ListReader {
public:
    QtSqlListReader(Database& db, QVariantList values, const std::atomic<bool>* cancel);

    void read(const QString& sql, ListBatcher& batcher, ListReadOutcome* outcome) override;
};
