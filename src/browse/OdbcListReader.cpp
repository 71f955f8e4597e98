#include "browse/OdbcListReader.h"

#include <sql.h>
#include <sqlext.h>

#include <langinfo.h>

#include <QDateTime>
#include <QSqlDriver>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browse/ListBatcher.h"
#include "browse/ListData.h"
#include "data/ColumnKind.h"
#include "data/Database.h"

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16");

namespace {

// Texts longer than this many UTF-16 units are read again whole, cell by cell.
constexpr SQLLEN kTextUnits = 512;
// Rows a fetch brings: enough that the calls cost little beside the copying.
constexpr SQLULEN kBlockRows = 256;

SQLHDBC connectionOf(const Database& db) {
    if (db.backend() != ConnectionSettings::Backend::Odbc || !db.isOpen()) return nullptr;
    const QSqlDatabase handle = db.handle();
    if (!handle.driver()) return nullptr;
    const QVariant v = handle.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "void*") != 0) return nullptr;
    return *static_cast<SQLHDBC const*>(v.constData());
}

bool isPsqlOdbc(SQLHDBC dbc) {
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoA(dbc, SQL_DRIVER_NAME, name, sizeof name, &length))) return false;
    return QByteArray(reinterpret_cast<const char*>(name)).toLower().contains("psqlodbc");
}

bool readsBlocks(SQLHDBC dbc) {
    SQLUINTEGER extensions = 0;
    if (!SQL_SUCCEEDED(
            SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)))
        return false;
    return (extensions & SQL_GD_BLOCK) && (extensions & SQL_GD_BOUND);
}

QString diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    QStringList texts;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6];
        SQLINTEGER native = 0;
        SQLWCHAR message[1024];
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, message, 1024, &length)))
            break;
        texts << QString::fromUtf16(reinterpret_cast<const char16_t*>(message),
                                    std::min<qsizetype>(length, 1023))
                     .trimmed();
    }
    const QString text = texts.join(QLatin1Char(' '));
    return text.isEmpty() ? QStringLiteral("数据库操作失败。") : text;
}

// The type Qt's ODBC driver reports, so that unknown columns get the same kind.
QMetaType::Type reportedType(SQLSMALLINT type) {
    switch (type) {
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_TINYINT:
            return QMetaType::Int;
        case SQL_BIGINT:
            return QMetaType::LongLong;
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return QMetaType::Double;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            return QMetaType::QDateTime;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return QMetaType::QDate;
        case SQL_BIT:
            return QMetaType::Bool;
        default:
            return QMetaType::QString;
    }
}

// One result column: where a block's cells land, in the C type its kind wants.
struct BoundColumn {
    ColumnKind kind = ColumnKind::Other;
    bool isBool = false;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0;  // bytes a cell
    std::vector<char> cells;
    std::vector<SQLLEN> indicators;
};

struct Statement {
    SQLHSTMT handle = nullptr;
    ~Statement() {
        if (handle) {
            SQLCloseCursor(handle);
            SQLFreeHandle(SQL_HANDLE_STMT, handle);
        }
    }
};

// A bound value kept alive until the statement has run.
struct Parameter {
    std::u16string text;
    SQL_TIMESTAMP_STRUCT timestamp{};
    qint64 integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQLLEN indicator = 0;
};

bool bindParameter(SQLHSTMT stmt, SQLUSMALLINT number, const QVariant& v, Parameter& p) {
    if (!v.isValid() || v.isNull()) {
        p.indicator = SQL_NULL_DATA;
        return SQL_SUCCEEDED(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                              SQL_WVARCHAR, 1, 0, nullptr, 0, &p.indicator));
    }
    switch (v.metaType().id()) {
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const QDate d = dt.date();
            const QTime t = dt.time();
            p.timestamp = {SQLSMALLINT(d.year()),
                           SQLUSMALLINT(d.month()),
                           SQLUSMALLINT(d.day()),
                           SQLUSMALLINT(t.hour()),
                           SQLUSMALLINT(t.minute()),
                           SQLUSMALLINT(t.second()),
                           0};
            p.indicator = 0;
            return SQL_SUCCEEDED(SQLBindParameter(stmt, number, SQL_PARAM_INPUT,
                                                  SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                                  &p.timestamp, 0, &p.indicator));
        }
        case QMetaType::Bool:
            p.bit = v.toBool() ? 1 : 0;
            return SQL_SUCCEEDED(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT,
                                                  1, 0, &p.bit, 0, &p.indicator));
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            p.integer = v.toLongLong();
            return SQL_SUCCEEDED(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                                                  SQL_BIGINT, 19, 0, &p.integer, 0, &p.indicator));
        case QMetaType::Double:
        case QMetaType::Float:
            p.real = v.toDouble();
            return SQL_SUCCEEDED(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE,
                                                  SQL_DOUBLE, 15, 0, &p.real, 0, &p.indicator));
        default: {
            p.text = v.toString().toStdU16String();
            p.indicator = SQLLEN(p.text.size() * sizeof(char16_t));
            const SQLULEN size = std::max<SQLULEN>(1, p.text.size());
            return SQL_SUCCEEDED(
                SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, size, 0,
                                 const_cast<char16_t*>(p.text.data()), p.indicator, &p.indicator));
        }
    }
}

// Binds every value in order; `parameters` holds them until the statement has run.
bool bindValues(SQLHSTMT stmt, const Database& db, const QVariantList& values,
                std::vector<Parameter>& parameters) {
    parameters.assign(size_t(values.size()), Parameter());
    for (int i = 0; i < values.size(); ++i) {
        if (!bindParameter(stmt, SQLUSMALLINT(i + 1), db.bindable(values[i]),
                           parameters[size_t(i)]))
            return false;
    }
    return true;
}

// A text cell too long for its buffer, read whole from the current block's row.
bool readLongText(SQLHSTMT stmt, SQLUSMALLINT column, SQLSETPOSIROW row, QString* out) {
    if (!SQL_SUCCEEDED(SQLSetPos(stmt, row, SQL_POSITION, SQL_LOCK_NO_CHANGE))) return false;
    out->clear();
    std::vector<char16_t> buffer(4096);
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(stmt, column, SQL_C_WCHAR, buffer.data(),
                                       SQLLEN(buffer.size() * sizeof(char16_t)), &indicator);
        if (r == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(r)) return false;
        const SQLLEN got = (indicator == SQL_NO_TOTAL ||
                            indicator >= SQLLEN((buffer.size() - 1) * sizeof(char16_t)))
                               ? SQLLEN(buffer.size() - 1)
                               : indicator / SQLLEN(sizeof(char16_t));
        out->append(QStringView(buffer.data(), got));
        if (r == SQL_SUCCESS) return true;
    }
}

qint64 packed(const SQL_TIMESTAMP_STRUCT& t) {
    return ((qint64(t.year) * 100 + t.month) * 100 + t.day) * 1000000 +
           (qint64(t.hour) * 100 + t.minute) * 100 + t.second;
}

// psqlODBC passes texts through untouched only while the process's character set is the
// connection's (UTF-8); otherwise it converts them to the locale's, which Chinese may not survive.
bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (qstricmp(codeset, "UTF-8") == 0 || qstricmp(codeset, "UTF8") == 0);
}

// Whether the server's text of such a column reads into the list exactly as the driver's own
// conversion does. Others (bytea, time, intervals, a type read as another kind, where the
// driver writes a text of its own or converts it its way) keep the cell path.
bool readsAsText(SQLSMALLINT type, ColumnKind kind) {
    switch (type) {
        case SQL_BIT:
            return kind == ColumnKind::Other;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return kind == ColumnKind::DateTime;
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_TINYINT:
        case SQL_BIGINT:
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return kind == ColumnKind::Integer || kind == ColumnKind::Real;
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return kind == ColumnKind::Text || kind == ColumnKind::Other;
        default:
            return false;
    }
}

struct Described {
    QString name;
    SQLSMALLINT type = 0;
    ColumnKind kind = ColumnKind::Other;
};

// Splits one row as PostgreSQL writes a record, "(1,abc,,\"a \"\"b\"\"\")": an empty field is
// NULL, a quoted one has its quotes and backslashes doubled. Cells go to `out` as the server's
// text, as the libpq reader hands them over.
bool appendRecord(const char* s, size_t n, const std::vector<Described>& columns,
                  const std::vector<char>& isBool, ListData& out) {
    thread_local std::string unquoted;
    if (n < 2 || s[0] != '(' || s[n - 1] != ')') return false;
    size_t p = 1;
    const size_t end = n - 1;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            if (p >= end || s[p] != ',') return false;
            ++p;
        }
        const char* text = nullptr;
        size_t size = 0;
        if (p < end && s[p] == '"') {
            const size_t start = ++p;
            bool escaped = false;
            for (;; ++p) {
                if (p >= end) return false;
                if (s[p] == '\\' || (s[p] == '"' && p + 1 < end && s[p + 1] == '"')) {
                    escaped = true;
                    ++p;
                } else if (s[p] == '"') {
                    break;
                }
            }
            if (escaped) {
                unquoted.clear();
                for (size_t i = start; i < p; ++i) {
                    if (s[i] == '\\' || s[i] == '"') ++i;
                    unquoted.push_back(s[i]);
                }
                text = unquoted.data();
                size = unquoted.size();
            } else {
                text = s + start;
                size = p - start;
            }
            ++p;
        } else {
            const size_t start = p;
            while (p < end && s[p] != ',') ++p;
            if (p > start) {
                text = s + start;
                size = p - start;
            }
        }
        if (!text)
            out.appendText(int(c), nullptr, 0);
        else if (isBool[c])
            out.append(int(c), QVariant(size > 0 && text[0] == 't'));
        else
            out.appendText(int(c), text, int(size));
    }
    return p == end;
}

}  // namespace

bool OdbcListReader::canRead(const Database& db) {
    SQLHDBC dbc = connectionOf(db);
    return dbc && isPsqlOdbc(dbc) && readsBlocks(dbc);
}

namespace {

// Each cell through the driver's own conversion: what any ODBC driver does.
void streamCells(SQLHDBC dbc, Database& db, const QString& statement, const QVariantList& values,
                 const std::atomic<bool>* cancel, ListBatcher& batcher,
                 ListLoader::Outcome* outcome) {
    Statement stmt;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt.handle))) {
        outcome->error = diagnostics(SQL_HANDLE_DBC, dbc);
        return;
    }
    const auto fail = [&] { outcome->error = diagnostics(SQL_HANDLE_STMT, stmt.handle); };
    std::vector<Parameter> parameters;
    if (!bindValues(stmt.handle, db, values, parameters)) return fail();
    std::u16string sql = db.expand(statement).toStdU16String();
    if (!SQL_SUCCEEDED(SQLExecDirectW(stmt.handle, reinterpret_cast<SQLWCHAR*>(sql.data()),
                                      SQLINTEGER(sql.size()))))
        return fail();

    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.handle, &count))) return fail();
    auto columns = std::make_shared<ListData>();
    std::vector<BoundColumn> bound(static_cast<size_t>(count));
    for (SQLUSMALLINT c = 0; c < SQLUSMALLINT(count); ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt.handle, c + 1, name, 256, &nameLength, &type, &size,
                                           &digits, &nullable)))
            return fail();
        const QString columnName = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                                      std::min<SQLSMALLINT>(nameLength, 255));
        BoundColumn& b = bound[c];
        b.kind = columnKind(columnName, reportedType(type));
        columns->addColumn(columnName, b.kind);
        switch (b.kind) {
            case ColumnKind::Integer:
                b.cType = SQL_C_SBIGINT;
                b.width = sizeof(qint64);
                break;
            case ColumnKind::Real:
                b.cType = SQL_C_DOUBLE;
                b.width = sizeof(double);
                break;
            case ColumnKind::DateTime:
                b.cType = SQL_C_TYPE_TIMESTAMP;
                b.width = sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            case ColumnKind::Other:
                if (type == SQL_BIT) {
                    b.isBool = true;
                    b.cType = SQL_C_BIT;
                    b.width = 1;
                    break;
                }
                [[fallthrough]];
            case ColumnKind::Text: {
                // The declared size when it is small, so that short columns cost little.
                const SQLLEN units =
                    size > 0 && SQLLEN(size) < kTextUnits ? SQLLEN(size) : kTextUnits;
                b.cType = SQL_C_WCHAR;
                b.width = (units + 1) * SQLLEN(sizeof(char16_t));
                break;
            }
        }
        // Room for the longest cell psqlODBC may put in a fixed-size buffer, and its alignment.
        b.width = (b.width + 7) / 8 * 8;
        b.cells.resize(size_t(b.width) * kBlockRows);
        b.indicators.resize(kBlockRows);
    }

    SQLULEN fetched = 0;
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt.handle, SQL_ATTR_ROW_BIND_TYPE,
                                      reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(stmt.handle, SQL_ATTR_ROW_ARRAY_SIZE,
                                      reinterpret_cast<SQLPOINTER>(kBlockRows), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(stmt.handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0)))
        return fail();
    for (SQLUSMALLINT c = 0; c < SQLUSMALLINT(count); ++c) {
        BoundColumn& b = bound[c];
        if (!SQL_SUCCEEDED(SQLBindCol(stmt.handle, c + 1, b.cType, b.cells.data(), b.width,
                                      b.indicators.data())))
            return fail();
    }
    batcher.setColumns(columns);

    QString longText;
    for (;;) {
        const SQLRETURN r = SQLFetch(stmt.handle);
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r)) return fail();
        for (SQLULEN row = 0; row < fetched; ++row) {
            // Between rows, as the other readers: what was handed over is all that comes.
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                outcome->cancelled = true;
                SQLCancel(stmt.handle);
                return;
            }
            ListData& out = batcher.row();
            for (int c = 0; c < int(count); ++c) {
                BoundColumn& b = bound[size_t(c)];
                const SQLLEN indicator = b.indicators[row];
                const char* cell = b.cells.data() + size_t(b.width) * row;
                if (indicator == SQL_NULL_DATA) {
                    out.appendText(c, nullptr, 0);
                    continue;
                }
                switch (b.cType) {
                    case SQL_C_SBIGINT:
                        out.appendInteger(c, *reinterpret_cast<const qint64*>(cell));
                        break;
                    case SQL_C_DOUBLE:
                        out.appendReal(c, *reinterpret_cast<const double*>(cell));
                        break;
                    case SQL_C_TYPE_TIMESTAMP:
                        out.appendPackedDateTime(
                            c, packed(*reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(cell)));
                        break;
                    case SQL_C_BIT:
                        out.append(c, QVariant(*cell != 0));
                        break;
                    default: {
                        const SQLLEN room = b.width - SQLLEN(sizeof(char16_t));
                        if (indicator == SQL_NO_TOTAL || indicator > room) {
                            if (!readLongText(stmt.handle, SQLUSMALLINT(c + 1),
                                              SQLSETPOSIROW(row + 1), &longText))
                                return fail();
                            out.appendString(c, longText);
                            break;
                        }
                        out.appendText(c, QStringView(reinterpret_cast<const char16_t*>(cell),
                                                      qsizetype(indicator / 2)));
                        break;
                    }
                }
            }
            batcher.endRow();
        }
    }
    outcome->ok = true;
}

enum class Path { Done, UseCells };

// psqlODBC spends about a microsecond on every cell it hands over (a copy, an encoding check,
// a parse of each date-time), three times what the server spends writing it. Here the server
// writes each row as one record text, the driver hands over one cell a row, and the fields are
// read here, on this thread while the next block is fetched on another.
Path streamRecords(SQLHDBC dbc, Database& db, const QString& statement, const QVariantList& values,
                   const std::atomic<bool>* cancel, ListBatcher& batcher,
                   ListLoader::Outcome* outcome) {
    const QString sql = db.expand(statement);
    std::vector<Described> described;
    {
        // The columns, without running the statement.
        Statement stmt;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt.handle))) {
            outcome->error = diagnostics(SQL_HANDLE_DBC, dbc);
            return Path::Done;
        }
        const auto fail = [&] {
            outcome->error = diagnostics(SQL_HANDLE_STMT, stmt.handle);
            return Path::Done;
        };
        std::vector<Parameter> parameters;
        if (!bindValues(stmt.handle, db, values, parameters)) return fail();
        std::u16string text = sql.toStdU16String();
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLPrepareW(stmt.handle, reinterpret_cast<SQLWCHAR*>(text.data()),
                                       SQLINTEGER(text.size()))) ||
            !SQL_SUCCEEDED(SQLNumResultCols(stmt.handle, &count)))
            return fail();
        if (count == 0) return Path::UseCells;
        for (SQLUSMALLINT c = 0; c < SQLUSMALLINT(count); ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
            Described d;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(SQLDescribeColW(stmt.handle, c + 1, name, 256, &nameLength, &d.type,
                                               &size, &digits, &nullable)))
                return fail();
            d.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                        std::min<SQLSMALLINT>(nameLength, 255));
            d.kind = columnKind(d.name, reportedType(d.type));
            if (!readsAsText(d.type, d.kind)) return Path::UseCells;
            described.push_back(std::move(d));
        }
    }

    // A name no column has: a bare name is a column's before it is the row's.
    QString alias = QStringLiteral("r");
    for (int i = 0;; ++i) {
        alias = QStringLiteral("r%1").arg(i);
        if (std::none_of(described.begin(), described.end(), [&](const Described& d) {
                return d.name.compare(alias, Qt::CaseInsensitive) == 0;
            }))
            break;
    }
    // A name of its own for each read: a screenful and the whole list share one transaction.
    static std::atomic<unsigned> reads{0};
    const QString cursor = QStringLiteral("list_rows_%1").arg(++reads);
    {
        std::u16string declare =
            QStringLiteral("declare %1 no scroll cursor for select %2::text from %3 %2")
                .arg(cursor, alias, ListLoader::asSubquery(sql))
                .toStdU16String();
        Statement stmt;
        std::vector<Parameter> parameters;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt.handle)) ||
            !bindValues(stmt.handle, db, values, parameters) ||
            !SQL_SUCCEEDED(SQLExecDirectW(stmt.handle, reinterpret_cast<SQLWCHAR*>(declare.data()),
                                          SQLINTEGER(declare.size()))))
            return Path::UseCells;  // a statement that does not nest: read it as it stands
    }

    auto columns = std::make_shared<ListData>();
    std::vector<char> isBool;
    for (const Described& d : described) {
        columns->addColumn(d.name, d.kind);
        isBool.push_back(d.type == SQL_BIT);
    }

    // Bytes a row's record gets in a block; a longer one is read again whole.
    constexpr SQLLEN kRecordBytes = 1024;
    constexpr SQLULEN kRecordRows = 512;
    // Two blocks in turn: the server fills one while this thread reads the other.
    struct Block {
        Statement stmt;
        std::vector<char> cells = std::vector<char>(size_t(kRecordBytes) * kRecordRows);
        std::vector<SQLLEN> indicators = std::vector<SQLLEN>(kRecordRows);
        SQLULEN fetched = 0;
    };
    Block blocks[2];
    for (Block& block : blocks) {
        SQLHSTMT& handle = block.stmt.handle;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle))) {
            outcome->error = diagnostics(SQL_HANDLE_DBC, dbc);
            return Path::Done;
        }
        if (!SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_BIND_TYPE,
                                          reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE,
                                          reinterpret_cast<SQLPOINTER>(kRecordRows), 0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &block.fetched, 0)) ||
            !SQL_SUCCEEDED(SQLBindCol(handle, 1, SQL_C_BINARY, block.cells.data(), kRecordBytes,
                                      block.indicators.data()))) {
            outcome->error = diagnostics(SQL_HANDLE_STMT, handle);
            return Path::Done;
        }
    }
    batcher.setColumns(columns);

    // psqlODBC's own cursor asks for the next rows only once it has handed over the last, so the
    // server stood idle for every hand-over. Here a second thread sends the next FETCH as soon as
    // one is in: a small first block for the first screen, then blocks of less than a tenth of a
    // second of the server's work, which is also how long a cancel may wait. The server keeps a
    // FETCH's rows until they are sent, in a file once they pass its work_mem (4 MB unless set):
    // 20,000 contract rows did. The second block waits until the first is read, so that the
    // first screen paints on idle processors.
    constexpr SQLLEN kFirstBlock = 1000;
    constexpr SQLLEN kBlock = 10000;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<int> filled, spare{0};
    bool firstRead = false;
    bool fetchedAll = false, stop = false;
    QString fetchError;
    std::thread fetcher([&] {
        for (SQLLEN size = kFirstBlock;; size = kBlock) {
            int slot = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stop || !spare.empty(); });
                if (stop) return;
                slot = spare.front();
                spare.pop_front();
            }
            std::u16string fetch =
                QStringLiteral("fetch %1 from %2").arg(size).arg(cursor).toStdU16String();
            SQLHSTMT handle = blocks[slot].stmt.handle;
            const bool ok = SQL_SUCCEEDED(SQLExecDirectW(
                handle, reinterpret_cast<SQLWCHAR*>(fetch.data()), SQLINTEGER(fetch.size())));
            SQLLEN count = -1;
            if (ok) SQLRowCount(handle, &count);
            std::lock_guard<std::mutex> lock(mutex);
            if (!ok) {
                fetchError = diagnostics(SQL_HANDLE_STMT, handle);
            } else {
                filled.push_back(slot);
                // A block short of its size was the last; one of unknown size ends when empty.
                if (count >= 0 && count < size) fetchedAll = true;
            }
            changed.notify_all();
            if (!ok || fetchedAll) return;
        }
    });

    bool cancelled = false;
    QString readError;
    std::string whole;
    // False to stop reading: the load was cancelled or a row could not be read.
    const auto readBlock = [&](Block& block, SQLULEN* rows) {
        const SQLHSTMT handle = block.stmt.handle;
        for (;;) {
            const SQLRETURN r = SQLFetch(handle);
            if (r == SQL_NO_DATA) return true;
            if (!SQL_SUCCEEDED(r)) {
                readError = diagnostics(SQL_HANDLE_STMT, handle);
                return false;
            }
            *rows += block.fetched;
            for (SQLULEN row = 0; row < block.fetched; ++row) {
                // Between rows, as the other readers: what was handed over is all that comes.
                if (cancel && cancel->load(std::memory_order_relaxed)) {
                    cancelled = true;
                    return false;
                }
                const SQLLEN indicator = block.indicators[row];
                const char* text = block.cells.data() + size_t(kRecordBytes) * row;
                size_t size = size_t(indicator);
                if (indicator == SQL_NULL_DATA) {
                    ListData& out = batcher.row();
                    for (size_t c = 0; c < described.size(); ++c)
                        out.appendText(int(c), nullptr, 0);
                    batcher.endRow();
                    continue;
                }
                if (indicator == SQL_NO_TOTAL || indicator > kRecordBytes) {
                    whole.clear();
                    if (!SQL_SUCCEEDED(SQLSetPos(handle, SQLSETPOSIROW(row + 1), SQL_POSITION,
                                                 SQL_LOCK_NO_CHANGE))) {
                        readError = diagnostics(SQL_HANDLE_STMT, handle);
                        return false;
                    }
                    // As text: each piece but the last fills the buffer less its terminator.
                    char chunk[8192];
                    for (;;) {
                        SQLLEN got = 0;
                        const SQLRETURN g =
                            SQLGetData(handle, 1, SQL_C_CHAR, chunk, sizeof chunk, &got);
                        if (g == SQL_NO_DATA) break;
                        if (!SQL_SUCCEEDED(g)) {
                            readError = diagnostics(SQL_HANDLE_STMT, handle);
                            return false;
                        }
                        const bool last =
                            g == SQL_SUCCESS && got != SQL_NO_TOTAL && got < SQLLEN(sizeof chunk);
                        whole.append(chunk, last ? size_t(got) : sizeof chunk - 1);
                        if (last) break;
                    }
                    text = whole.data();
                    size = whole.size();
                }
                if (!appendRecord(text, size, described, isBool, batcher.row())) {
                    readError = QStringLiteral("数据库返回的行无法读取。");
                    return false;
                }
                batcher.endRow();
            }
        }
    };
    for (;;) {
        int slot = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock,
                         [&] { return !filled.empty() || fetchedAll || !fetchError.isEmpty(); });
            if (filled.empty()) break;  // fetched to the end, or the next fetch failed
            slot = filled.front();
            filled.pop_front();
        }
        SQLULEN rows = 0;
        const bool more = readBlock(blocks[slot], &rows);
        SQLFreeStmt(blocks[slot].stmt.handle, SQL_CLOSE);
        std::lock_guard<std::mutex> lock(mutex);
        spare.push_back(slot);
        if (!std::exchange(firstRead, true)) spare.push_back(1);
        if (!more || rows == 0) stop = true;
        changed.notify_all();
        if (stop) break;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    fetcher.join();
    if (cancelled) {
        outcome->cancelled = true;
        return Path::Done;
    }
    if (!readError.isEmpty() || !fetchError.isEmpty()) {
        outcome->error = readError.isEmpty() ? fetchError : readError;
        return Path::Done;
    }
    Statement close;
    std::u16string closing = QStringLiteral("close %1").arg(cursor).toStdU16String();
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &close.handle)))
        SQLExecDirectW(close.handle, reinterpret_cast<SQLWCHAR*>(closing.data()),
                       SQLINTEGER(closing.size()));
    outcome->ok = true;
    return Path::Done;
}

}  // namespace

bool OdbcListReader::beginSnapshot(Database& db, QString* error) {
    SQLHDBC dbc = connectionOf(db);
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
        *error = diagnostics(SQL_HANDLE_DBC, dbc);
        return false;
    }
    // The driver begins the transaction before this, its first statement.
    Statement stmt;
    std::u16string set = u"set transaction isolation level repeatable read, read only";
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt.handle)) &&
        SQL_SUCCEEDED(SQLExecDirectW(stmt.handle, reinterpret_cast<SQLWCHAR*>(set.data()),
                                     SQLINTEGER(set.size()))))
        return true;
    *error =
        stmt.handle ? diagnostics(SQL_HANDLE_STMT, stmt.handle) : diagnostics(SQL_HANDLE_DBC, dbc);
    endSnapshot(db);
    return false;
}

void OdbcListReader::endSnapshot(Database& db) {
    SQLHDBC dbc = connectionOf(db);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

void OdbcListReader::stream(Database& db, const QString& statement, const QVariantList& values,
                            const std::atomic<bool>* cancel, ListBatcher& batcher,
                            ListLoader::Outcome* outcome) {
    SQLHDBC dbc = connectionOf(db);
    if (localeIsUtf8() &&
        streamRecords(dbc, db, statement, values, cancel, batcher, outcome) == Path::Done)
        return;
    streamCells(dbc, db, statement, values, cancel, batcher, outcome);
}
