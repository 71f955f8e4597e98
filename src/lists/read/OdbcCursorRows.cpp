#include "lists/read/OdbcCursorRows.h"

#include <algorithm>
#include <atomic>

QString CursorRows::newName() {
    static std::atomic<unsigned> cursors{0};
    return QStringLiteral("list_rows_%1").arg(++cursors);
}

Result<> CursorRows::start(qint64 limit) {
    for (Block& block : m_blocks) {
        SQLHSTMT& handle = block.stmt.handle;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &handle)))
            return Failure{odbccalls::diagnostics(SQL_HANDLE_DBC, m_dbc)};
        if (!SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_BIND_TYPE,
                                          reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE,
                                          reinterpret_cast<SQLPOINTER>(kRecordRows), 0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &block.fetched, 0)) ||
            !SQL_SUCCEEDED(SQLBindCol(handle, 1, SQL_C_BINARY, block.cells.data(), kRecordBytes,
                                      block.indicators.data())))
            return Failure{odbccalls::diagnostics(SQL_HANDLE_STMT, handle)};
    }
    m_limit = limit;
    m_fetcher = std::thread([this] { fetch(); });
    return {};
}

void CursorRows::allow(qint64 limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limit = limit;
    m_changed.notify_all();
}

void CursorRows::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }
    if (m_fetcher.joinable()) m_fetcher.join();
}

void CursorRows::fetch() {
    for (;;) {
        int slot = 0;
        SQLLEN size = kBlock;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] {
                return m_stop || (!m_spare.empty() && (m_limit < 0 || m_requested < m_limit));
            });
            if (m_stop) return;
            slot = m_spare.front();
            m_spare.pop_front();
            if (m_limit >= 0) size = SQLLEN(std::min<qint64>(size, m_limit - m_requested));
            m_requested += size;
        }
        std::u16string fetch =
            QStringLiteral("fetch %1 from %2").arg(size).arg(m_cursor).toStdU16String();
        SQLHSTMT handle = m_blocks[slot].stmt.handle;
        const bool ok = SQL_SUCCEEDED(SQLExecDirectW(
            handle, reinterpret_cast<SQLWCHAR*>(fetch.data()), SQLINTEGER(fetch.size())));
        SQLLEN count = -1;
        if (ok) SQLRowCount(handle, &count);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!ok) {
            m_fetchError = odbccalls::diagnostics(SQL_HANDLE_STMT, handle);
        } else {
            m_filled.push_back(slot);
            // A block short of its size was the last; one of unknown size ends when empty.
            if (count >= 0 && count < size) m_fetchedAll = true;
        }
        m_changed.notify_all();
        if (!ok || m_fetchedAll) return;
    }
}

bool CursorRows::readWhole(SQLHSTMT handle, SQLSETPOSIROW row) {
    m_whole.clear();
    if (!SQL_SUCCEEDED(SQLSetPos(handle, row, SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
        m_error = odbccalls::diagnostics(SQL_HANDLE_STMT, handle);
        return false;
    }
    // As text: each piece but the last fills the buffer less its terminator.
    char chunk[8192];
    for (;;) {
        SQLLEN got = 0;
        const SQLRETURN g = SQLGetData(handle, 1, SQL_C_CHAR, chunk, sizeof chunk, &got);
        if (g == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(g)) {
            m_error = odbccalls::diagnostics(SQL_HANDLE_STMT, handle);
            return false;
        }
        const bool last = g == SQL_SUCCESS && got != SQL_NO_TOTAL && got < SQLLEN(sizeof chunk);
        m_whole.append(chunk, last ? size_t(got) : sizeof chunk - 1);
        if (last) return true;
    }
}
