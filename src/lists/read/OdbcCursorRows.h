#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lists/read/OdbcCalls.h"

// The record texts of a declared cursor, a block at a time. psqlODBC's own cursor asks for the
// next rows only once it has handed over the last, so the server stood idle for every
// hand-over. Here a thread of its own sends the next FETCH as soon as one is in, into the other
// of two blocks, while the reading thread reads the last.
class CursorRows {
    Q_DISABLE_COPY(CursorRows)

public:
    // The FETCHes: a small first block for the first screen, then blocks of less than a tenth
    // of a second of the server's work, which is also how long a stop may wait. The server
    // keeps a FETCH's rows until they are sent, in a file once they pass its work_mem (4 MB
    // unless set): 20,000 contract rows did.
    static constexpr SQLLEN kFirstBlock = 1000;
    static constexpr SQLLEN kBlock = 10000;

    enum class End { Last, AtLimit, Stopped, Failed };

    // A name of its own for each cursor: a screenful and the whole list share one transaction.
    static QString newName();

    // `ahead`: the next FETCH is sent while the last block is read; else only once it is read.
    CursorRows(SQLHDBC dbc, QString cursor, bool ahead = true)
        : m_dbc(dbc), m_cursor(std::move(cursor)) {
        if (!ahead) m_spare.pop_back();
    }
    ~CursorRows() { stop(); }

    // Binds the blocks and starts fetching, no more than `limit` rows (-1: all) until allowed.
    Result<> start(qint64 limit);
    // The FETCHes may go on to `limit` rows in all; -1 to the end.
    void allow(qint64 limit);
    // Hands each row's record text to `take` (null for a NULL record), which returns false to
    // stop, until the cursor has no more rows or the limit is read. Failed leaves the driver's
    // text in error().
    template <typename Take>
    End read(Take&& take);
    const QString& error() const { return m_error; }
    // Sends no more FETCHes; waits for the one under way.
    void stop();

private:
    // Bytes a row's record gets in a block; a longer one is read again whole.
    static constexpr SQLLEN kRecordBytes = 1024;
    static constexpr SQLULEN kRecordRows = 512;

    struct Block {
        odbccalls::Statement stmt;
        std::vector<char> cells = std::vector<char>(size_t(kRecordBytes) * kRecordRows);
        std::vector<SQLLEN> indicators = std::vector<SQLLEN>(kRecordRows);
        SQLULEN fetched = 0;
    };

    void fetch();
    // Last when the block was read to its end.
    template <typename Take>
    End readBlock(Block& block, Take& take, qint64* rows);
    bool readWhole(SQLHSTMT handle, SQLSETPOSIROW row);

    const SQLHDBC m_dbc;
    const QString m_cursor;
    Block m_blocks[2];
    std::thread m_fetcher;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<int> m_filled, m_spare{0, 1};
    qint64 m_limit = -1;
    qint64 m_requested = 0;  // rows the FETCHes sent so far asked for
    qint64 m_read = 0;       // rows of the blocks read to their end
    bool m_fetchedAll = false;
    bool m_stop = false;
    QString m_fetchError;
    QString m_error;
    std::string m_whole;
};

template <typename Take>
CursorRows::End CursorRows::read(Take&& take) {
    for (;;) {
        int slot = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_limit >= 0 && m_read >= m_limit) return End::AtLimit;
            m_changed.wait(
                lock, [&] { return !m_filled.empty() || m_fetchedAll || !m_fetchError.isEmpty(); });
            if (m_filled.empty()) {
                if (m_fetchError.isEmpty()) return End::Last;
                m_error = m_fetchError;
                return End::Failed;
            }
            slot = m_filled.front();
            m_filled.pop_front();
        }
        qint64 rows = 0;
        const End end = readBlock(m_blocks[slot], take, &rows);
        SQLFreeStmt(m_blocks[slot].stmt.handle, SQL_CLOSE);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_read += rows;
        m_spare.push_back(slot);
        if (end != End::Last || rows == 0) m_stop = true;  // an empty block is the end
        m_changed.notify_all();
        if (m_stop) return end;
    }
}

template <typename Take>
CursorRows::End CursorRows::readBlock(Block& block, Take& take, qint64* rows) {
    const SQLHSTMT handle = block.stmt.handle;
    for (;;) {
        const SQLRETURN r = SQLFetch(handle);
        if (r == SQL_NO_DATA) return End::Last;
        if (!SQL_SUCCEEDED(r)) {
            m_error = odbccalls::diagnostics(SQL_HANDLE_STMT, handle);
            return End::Failed;
        }
        *rows += qint64(block.fetched);
        for (SQLULEN row = 0; row < block.fetched; ++row) {
            const SQLLEN indicator = block.indicators[row];
            const char* text = block.cells.data() + size_t(kRecordBytes) * row;
            size_t size = size_t(indicator);
            if (indicator == SQL_NULL_DATA) {
                text = nullptr;
                size = 0;
            } else if (indicator == SQL_NO_TOTAL || indicator > kRecordBytes) {
                if (!readWhole(handle, SQLSETPOSIROW(row + 1))) return End::Failed;
                text = m_whole.data();
                size = m_whole.size();
            }
            if (!take(text, size)) return End::Stopped;
        }
    }
}
