#pragma once

#include <QtGlobal>

#include "util/Result.h"

class Database;

// Rolls back unless commit() was called. Keeps two statements that belong together as one.
class Transaction {
    Q_DISABLE_COPY(Transaction)

public:
    explicit Transaction(Database& db);
    ~Transaction();
    bool isActive() const { return m_active; }
    // Why the transaction did not begin, when it is not active.
    const Failure& failure() const { return m_begun.failure(); }
    Result<> commit();
    // Ends the transaction now, keeping nothing of it, so that the connection may begin another.
    void rollback();

private:
    Database& m_db;
    Result<> m_begun;
    bool m_active = false;
};
