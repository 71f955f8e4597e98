#include "data/Transaction.h"

#include "data/Database.h"

Transaction::Transaction(Database& db)
    : m_db(db), m_begun(db.beginTransaction()), m_active(m_begun.ok()) {}

Transaction::~Transaction() {
    // Nobody is left to tell: the work was abandoned, and a failed rollback keeps nothing either.
    if (m_active) static_cast<void>(m_db.rollback());
}

void Transaction::rollback() {
    if (m_active) static_cast<void>(m_db.rollback());
    m_active = false;
}

Result<> Transaction::commit() {
    if (!m_active) {
        if (!m_begun) return m_begun;
        return Failure{QStringLiteral("事务已经结束。"), Failure::Kind::Other};
    }
    m_active = false;
    return m_db.commit();
}
