#include "lists/read/SqliteListReader.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/ColumnKind.h"
#include "data/Database.h"
#include "data/SqliteErrors.h"
#include "lists/read/ListBatcher.h"
#include "lists/storage/ListData.h"
#include "util/Messages.h"
#include "util/Processors.h"

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The type Qt's driver reports for a column: from its declared type, else from the first row's
// cell (an expression's column has no declared type).
QMetaType::Type reportedType(sqlite3_stmt* s, int c, bool hasRow) {
    if (const char* declared = sqlite3_column_decltype(s, c)) {
        const QByteArray type = QByteArray(declared).toLower();
        if (type == "integer" || type == "int") return QMetaType::Int;
        if (type == "double" || type == "float" || type == "real" || type.startsWith("numeric"))
            return QMetaType::Double;
        if (type == "blob") return QMetaType::QByteArray;
        if (type == "boolean" || type == "bool") return QMetaType::Bool;
        return QMetaType::QString;
    }
    switch (hasRow ? sqlite3_column_type(s, c) : SQLITE_NULL) {
        case SQLITE_INTEGER:
            return QMetaType::Int;
        case SQLITE_FLOAT:
            return QMetaType::Double;
        case SQLITE_BLOB:
            return QMetaType::QByteArray;
        case SQLITE_TEXT:
            return QMetaType::QString;
        default:
            return QMetaType::UnknownType;
    }
}

std::shared_ptr<ListData> columnsOf(sqlite3_stmt* s, bool hasRow) {
    auto columns = std::make_shared<ListData>();
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(s, c)).remove(QLatin1Char('"'));
        ListReader::addColumn(*columns, name, reportedType(s, c, hasRow));
    }
    return columns;
}

// Binds a value as Qt's driver would: its numbers as numbers, anything else as its text.
int bind(sqlite3_stmt* s, int i, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return sqlite3_bind_null(s, i);
    switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int(s, i, v.toInt());
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(s, i, v.toLongLong());
        case QMetaType::Double:
            return sqlite3_bind_double(s, i, v.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            return sqlite3_bind_blob64(s, i, bytes.constData(), sqlite3_uint64(bytes.size()),
                                       SQLITE_TRANSIENT);
        }
        default: {
            const QByteArray text = v.toString().toUtf8();
            return sqlite3_bind_text64(s, i, text.constData(), sqlite3_uint64(text.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    }
}

// A cell of the current row, as long as the statement stays on that row.
struct Cell {
    int type = SQLITE_NULL;
    int size = 0;
    union {
        qint64 integer = 0;
        double real;
        const char* bytes;  // a text's UTF-8 or a blob's bytes
        qint64 offset;      // where a block of stepped rows keeps those bytes
    };
};

Cell cellOf(sqlite3_stmt* s, int c) {
    Cell cell;
    cell.type = sqlite3_column_type(s, c);
    switch (cell.type) {
        case SQLITE_NULL:
            cell.bytes = nullptr;
            break;
        case SQLITE_INTEGER:
            cell.integer = sqlite3_column_int64(s, c);
            break;
        case SQLITE_FLOAT:
            cell.real = sqlite3_column_double(s, c);
            break;
        case SQLITE_BLOB:
            cell.bytes = static_cast<const char*>(sqlite3_column_blob(s, c));
            cell.size = sqlite3_column_bytes(s, c);
            break;
        default:
            cell.bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            cell.size = sqlite3_column_bytes(s, c);
            if (!cell.bytes) cell.bytes = "";
            break;
    }
    return cell;
}

// One cell into its column.
void appendCell(const Cell& cell, int c, ListData& row) {
    switch (cell.type) {
        case SQLITE_NULL:
            row.appendText(c, nullptr, 0);
            return;
        case SQLITE_INTEGER:
            if (row.columnKind(c) == ColumnKind::Integer)
                row.appendInteger(c, cell.integer);
            else if (row.columnKind(c) == ColumnKind::Real)
                row.appendReal(c, double(cell.integer));
            else
                row.append(c, QVariant(cell.integer));
            return;
        case SQLITE_FLOAT:
            if (row.columnKind(c) == ColumnKind::Real)
                row.appendReal(c, cell.real);
            else
                row.append(c, QVariant(cell.real));
            return;
        case SQLITE_BLOB:
            row.append(c, QVariant(QByteArray(cell.bytes, cell.size)));
            return;
        default:
            row.appendText(c, cell.bytes, cell.size);
            return;
    }
}

std::atomic<int>& rowsReadAlone() {
    static std::atomic<int> rows{SqliteListReader::kRowsReadAlone};
    return rows;
}

// A block of stepped rows, each cell's bytes copied, for the reading thread to put into the
// columns.
struct SteppedRows {
    static constexpr int kRows = 256;

    std::vector<Cell> cells;  // row by row
    std::vector<char> bytes;  // the texts and blobs, each cell's at its `offset`
    int rows = 0;
    size_t used = 0;  // of `bytes`

    static bool hasBytes(const Cell& cell) {
        return cell.type == SQLITE_TEXT || (cell.type == SQLITE_BLOB && cell.size > 0);
    }
    void clear() {
        rows = 0;
        used = 0;
    }
    void addRow(sqlite3_stmt* s, int columns) {
        if (cells.size() < size_t(kRows) * size_t(columns)) cells.resize(size_t(kRows) * columns);
        Cell* cell = cells.data() + size_t(rows) * size_t(columns);
        for (int c = 0; c < columns; ++c, ++cell) {
            *cell = cellOf(s, c);
            if (!hasBytes(*cell)) continue;
            if (bytes.size() < used + size_t(cell->size))
                bytes.resize(std::max(bytes.size() * 2, used + size_t(cell->size)));
            std::memcpy(bytes.data() + used, cell->bytes, size_t(cell->size));
            cell->offset = qint64(used);
            used += size_t(cell->size);
        }
        ++rows;
    }
    // Points the cells at their bytes, once no byte is added any more.
    void settle() {
        const char* base = bytes.empty() ? "" : bytes.data();
        const size_t n = size_t(rows) * (cells.size() / size_t(kRows));
        for (size_t i = 0; i < n; ++i)
            if (hasBytes(cells[i])) cells[i].bytes = base + cells[i].offset;
    }
};

// Steps a statement on a thread of its own, a few blocks ahead of the thread that puts the cells
// into the columns: SQLite's join and the columns' conversion each take a processor. The statement
// and its handle are the stepping thread's alone until it has ended (join()).
class Stepper {
    Q_DISABLE_COPY(Stepper)

public:
    static constexpr size_t kBlocksAhead = 8;

    Stepper(sqlite3_stmt* s, int columns) : m_statement(s), m_columns(columns) {
        m_thread = std::thread([this] { run(); });
    }
    ~Stepper() {
        stop();
        join();
    }

    // The next block, or null once the thread has stepped its last (join()).
    std::unique_ptr<SteppedRows> next() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_full.empty() || m_ended; });
        if (m_full.empty()) return nullptr;
        std::unique_ptr<SteppedRows> block = std::move(m_full.front());
        m_full.pop_front();
        m_changed.notify_all();
        return block;
    }
    void giveBack(std::unique_ptr<SteppedRows> block) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spare.push_back(std::move(block));
    }
    void stop() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }
    // The last step's result once the thread has ended: SQLITE_DONE at the end, SQLITE_ROW when
    // stopped before it, else the failure's code.
    int join() {
        if (m_thread.joinable()) m_thread.join();
        return m_rc;
    }

private:
    void run() {
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW) {
            std::unique_ptr<SteppedRows> block;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_full.size() < kBlocksAhead || m_stop; });
                if (m_stop) break;
                if (!m_spare.empty()) {
                    block = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            if (!block) block = std::make_unique<SteppedRows>();
            block->clear();
            while (block->rows < SteppedRows::kRows &&
                   (rc = sqlite3_step(m_statement)) == SQLITE_ROW)
                block->addRow(m_statement, m_columns);
            block->settle();
            std::lock_guard<std::mutex> lock(m_mutex);
            if (block->rows > 0) m_full.push_back(std::move(block));
            m_changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rc = rc;
        m_ended = true;
        m_changed.notify_all();
    }

    sqlite3_stmt* const m_statement;
    const int m_columns;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<SteppedRows>> m_full;
    std::vector<std::unique_ptr<SteppedRows>> m_spare;
    bool m_stop = false;
    bool m_ended = false;
    int m_rc = SQLITE_ROW;
    std::thread m_thread;
};

}  // namespace

SqliteListReader::SqliteListReader(Database& db, QVariantList values,
                                   const std::atomic<bool>* cancel)
    : ListReader(db, std::move(values), cancel) {}

SqliteListReader::~SqliteListReader() {
    sqlite3_close_v2(m_handle);
}

bool SqliteListReader::canRead(const Database& db) {
    const ConnectionSettings& s = db.settings();
    // A memory database or a URI is not a file another handle opens the same.
    return s.backend == ConnectionSettings::Backend::Sqlite && db.isOpen() && !db.inTransaction() &&
           !s.database.isEmpty() && s.database != QLatin1String(":memory:") &&
           !s.database.startsWith(QLatin1String("file:"));
}

Result<> SqliteListReader::open() {
    if (m_handle) return {};
    const ConnectionSettings& s = m_db.settings();
    const int rc = sqlite3_open_v2(QFile::encodeName(s.database).constData(), &m_handle,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString told = sqliteFailureText(
            rc, s.database, m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString());
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        return Failure{told.isEmpty() ? msg::kDatabaseFailed : told};
    }
    // As the program's own connection: a writer's lock is waited for as long, and a string in
    // double quotes is an error, not a text.
    sqlite3_busy_timeout(m_handle, s.lockTimeoutMs);
    sqlite3_db_config(m_handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return {};
}

void SqliteListReader::read(const QString& statement, ListBatcher& batcher,
                            ListReadOutcome* outcome) {
    if (Result<> opened = open(); !opened) {
        outcome->status = opened.failure();
        return;
    }
    const auto failure = [&](int rc) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_handle));
        const QString told = sqliteFailureText(rc, m_db.settings().database, text);
        const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        outcome->status = Failure{!told.isEmpty()  ? told
                                  : text.isEmpty() ? msg::kDatabaseFailed
                                                   : text,
                                  busy ? Failure::Kind::Busy : Failure::Kind::Other};
    };
    const QByteArray sql = m_db.expand(statement).toUtf8();
    sqlite3_stmt* prepared = nullptr;
    int rc = sqlite3_prepare_v2(m_handle, sql.constData(), int(sql.size()), &prepared, nullptr);
    const Statement s(prepared);
    if (rc != SQLITE_OK) return failure(rc);
    for (int i = 0; i < m_values.size(); ++i) {
        rc = bind(s.get(), i + 1, m_db.bindable(m_values[i]));
        if (rc != SQLITE_OK) return failure(rc);
    }
    const int n = sqlite3_column_count(s.get());
    // The first at least: its cells tell the columns' kinds. On one processor no row waits for
    // another thread.
    const int alone = usableProcessors() > 1
                          ? std::max(1, rowsReadAlone().load(std::memory_order_relaxed))
                          : INT_MAX;
    int read = 0;
    while (read < alone && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (stopsAtCancel(outcome)) return;
        if (!batcher.hasColumns()) batcher.setColumns(columnsOf(s.get(), true));
        ListData& row = batcher.row();
        for (int c = 0; c < n; ++c) appendCell(cellOf(s.get(), c), c, row);
        batcher.endRow();
        ++read;
    }
    if (rc == SQLITE_ROW) {
        Stepper stepper(s.get(), n);
        while (std::unique_ptr<SteppedRows> block = stepper.next()) {
            const Cell* cell = block->cells.data();
            for (int r = 0; r < block->rows; ++r) {
                if (stopsAtCancel(outcome)) return;
                ListData& row = batcher.row();
                for (int c = 0; c < n; ++c) appendCell(*cell++, c, row);
                batcher.endRow();
            }
            stepper.giveBack(std::move(block));
        }
        rc = stepper.join();
    }
    if (rc != SQLITE_DONE) return failure(rc);
    if (!batcher.hasColumns()) outcome->columns = columnsOf(s.get(), false);
}

void SqliteListReader::setRowsReadAlone(int rows) {
    rowsReadAlone().store(rows, std::memory_order_relaxed);
}
