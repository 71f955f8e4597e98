#include "browse/OdbcListReader.h"

#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <QSqlDriver>
#include <algorithm>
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

}  // namespace

bool OdbcListReader::canRead(const Database& db) {
    SQLHDBC dbc = connectionOf(db);
    return dbc && isPsqlOdbc(dbc) && readsBlocks(dbc);
}

void OdbcListReader::stream(Database& db, const QString& statement, const QVariantList& values,
                            const std::atomic<bool>* cancel, ListBatcher& batcher,
                            ListLoader::Outcome* outcome) {
    SQLHDBC dbc = connectionOf(db);
    Statement stmt;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt.handle))) {
        outcome->error = diagnostics(SQL_HANDLE_DBC, dbc);
        return;
    }
    const auto fail = [&] { outcome->error = diagnostics(SQL_HANDLE_STMT, stmt.handle); };
    std::vector<Parameter> parameters(size_t(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        if (!bindParameter(stmt.handle, SQLUSMALLINT(i + 1), db.bindable(values[i]),
                           parameters[size_t(i)]))
            return fail();
    }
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
