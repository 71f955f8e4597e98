#include "lists/read/SqliteListReader.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <memory>

#include "data/ColumnKind.h"
#include "data/Database.h"
#include "data/SqliteErrors.h"
#include "lists/read/ListBatcher.h"
#include "lists/storage/ListData.h"
#include "util/Messages.h"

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
        columns->addColumn(name, columnKind(name, reportedType(s, c, hasRow)));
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

// One cell of the current row into its column.
void appendCell(sqlite3_stmt* s, int c, ListData& row) {
    switch (sqlite3_column_type(s, c)) {
        case SQLITE_NULL:
            row.appendText(c, nullptr, 0);
            return;
        case SQLITE_INTEGER: {
            const qint64 n = sqlite3_column_int64(s, c);
            if (row.columnKind(c) == ColumnKind::Integer)
                row.appendInteger(c, n);
            else if (row.columnKind(c) == ColumnKind::Real)
                row.appendReal(c, double(n));
            else
                row.append(c, QVariant(n));
            return;
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(s, c);
            if (row.columnKind(c) == ColumnKind::Real)
                row.appendReal(c, d);
            else
                row.append(c, QVariant(d));
            return;
        }
        case SQLITE_BLOB: {
            const void* bytes = sqlite3_column_blob(s, c);
            row.append(c, QVariant(QByteArray(static_cast<const char*>(bytes),
                                              sqlite3_column_bytes(s, c))));
            return;
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            row.appendText(c, text ? text : "", sqlite3_column_bytes(s, c));
            return;
        }
    }
}

}  // namespace

SqliteListReader::SqliteListReader(Database& db, QVariantList values,
                                   const std::atomic<bool>* cancel)
    : m_db(db), m_values(std::move(values)), m_cancel(cancel) {}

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
    int n = 0;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
            outcome->cancelled = true;
            return;
        }
        if (!batcher.hasColumns()) {
            batcher.setColumns(columnsOf(s.get(), true));
            n = batcher.columns().columnCount();
        }
        ListData& row = batcher.row();
        for (int c = 0; c < n; ++c) appendCell(s.get(), c, row);
        batcher.endRow();
    }
    if (rc != SQLITE_DONE) return failure(rc);
    if (!batcher.hasColumns()) outcome->columns = columnsOf(s.get(), false);
}
