#include "lists/read/OdbcListReader.h"

#include <sql.h>
#include <sqlext.h>

#include <langinfo.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/ColumnKind.h"
#include "data/Database.h"
#include "lists/read/ListBatcher.h"
#include "lists/read/ListConnections.h"
#include "lists/read/OdbcCalls.h"
#include "lists/read/OdbcCursorRows.h"
#include "lists/storage/ListData.h"
#include "util/Processors.h"

using namespace odbccalls;

namespace {

// Texts longer than this many UTF-16 units are read again whole, cell by cell.
constexpr SQLLEN kTextUnits = 512;
// Rows a fetch brings: enough that the calls cost little beside the copying.
constexpr SQLULEN kBlockRows = 256;

std::atomic<int> twoPartReads{0};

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

int OdbcListReader::readsInTwoParts() {
    return twoPartReads.load(std::memory_order_relaxed);
}

bool OdbcListReader::canRead(const Database& db) {
    SQLHDBC dbc = connectionOf(db);
    return dbc && isPsqlOdbc(dbc) && readsBlocks(dbc);
}

namespace {

// Each cell through the driver's own conversion: what any ODBC driver does.
void streamCells(SQLHDBC dbc, Database& db, const QString& statement, const QVariantList& values,
                 const std::atomic<bool>* cancel, ListBatcher& batcher, ListReadOutcome* outcome) {
    Statement stmt;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt.handle))) {
        outcome->status = Failure{diagnostics(SQL_HANDLE_DBC, dbc)};
        return;
    }
    const auto fail = [&] { outcome->status = Failure{diagnostics(SQL_HANDLE_STMT, stmt.handle)}; };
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
        b.kind = ListReader::addColumn(*columns, columnName, reportedType(type));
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
            if (ListReader::isCancelled(cancel)) {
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
}

enum class Path { Done, UseCells };

// One row's record text into `out`'s pending row; false when it cannot be read.
bool appendRecordRow(const char* text, size_t size, const std::vector<Described>& columns,
                     const std::vector<char>& isBool, ListData& out) {
    if (text) return appendRecord(text, size, columns, isBool, out);
    for (size_t c = 0; c < columns.size(); ++c) out.appendText(int(c), nullptr, 0);
    return true;
}

// Ends a list's transaction, also one that failed or was cancelled, and gives the session its
// autocommit back.
void rollBack(Database& db) {
    SQLHDBC dbc = connectionOf(db);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

// Turns autocommit off and runs `first` on `stmt`: the driver begins the transaction before it,
// its first statement. A failure ends the transaction again.
Result<> beginTransactionWith(Database& db, const QString& first, Statement& stmt) {
    SQLHDBC dbc = connectionOf(db);
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        return Failure{diagnostics(SQL_HANDLE_DBC, dbc)};
    Result<> begun = execute(dbc, db, stmt, first, {});
    if (!begun) rollBack(db);
    return begun;
}

// Begins a read-only transaction in one snapshot with `first` as its first statement, and the
// first column of its first row in `*text` (a failure when there is none). psqlODBC wraps each
// later statement of a transaction in a savepoint of its own, where a snapshot can be neither
// exported nor imported; so the isolation is the session's from here on instead of the
// transaction's first statement. Only on list connections, which run nothing but lists, in such
// transactions.
Result<> beginWith(Database& db, const QString& first, QString* text = nullptr) {
    {
        Statement set;
        if (Result<> isolated =
                execute(connectionOf(db), db, set,
                        QStringLiteral("set session characteristics as transaction isolation level "
                                       "repeatable read, read only"),
                        {});
            !isolated)
            return isolated;
    }
    Statement stmt;
    if (Result<> begun = beginTransactionWith(db, first, stmt); !begun) return begun;
    if (!text) return {};
    *text = firstColumnText(stmt.handle);
    if (!text->isEmpty()) return {};
    rollBack(db);
    return Failure{};
}

// How a long list ordered by an integer key is read in two parts at once: the first part on
// the reader's own session, the rows up to the key's value at about the middle, and the second
// on a session of its own in the same snapshot. The load waits for the server's work of writing
// the rows, which two server processes then share: on two processors the contract list loaded in
// about a quarter less time.
constexpr qint64 kRowsToSplit = 200000;

struct SplitPlan {
    int key = -1;              // the key's column
    QString quotedKey;         // its name in the statement
    qint64 firstPartRows = 0;  // where the second part's key is looked up
    QString snapshot;          // the first session's, for the second
};

// The column a statement orders its rows by, when that is all its order: the statement ends in
// "order by" that column's name, ascending, whose NULLs PostgreSQL puts last. Empty otherwise.
QString orderingName(const QString& sql) {
    // A comment could hide the statement's real end.
    if (sql.contains(QLatin1String("--")) || sql.contains(QLatin1String("/*"))) return {};
    static const QRegularExpression lastOrder(
        QStringLiteral("(?:^|[\\s)])order\\s+by\\s+(\"(?:[^\"]|\"\")+\"|[\\p{L}_][\\p{L}\\p{N}_$]*)"
                       "(?:\\s+asc)?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = lastOrder.match(sql);
    if (!m.hasMatch()) return {};
    const QString name = m.captured(1);
    if (!name.startsWith(QLatin1Char('"'))) return name.toLower();  // as the server folds it
    return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// A plan when the statement is ordered by an integer column alone, the planner expects enough
// rows and the transaction's snapshot was exported; nullopt otherwise.
std::optional<SplitPlan> planSplit(SQLHDBC dbc, Database& db, const QString& sql,
                                   const QVariantList& values,
                                   const std::vector<Described>& described,
                                   const QString& snapshot) {
    if (snapshot.isEmpty()) return std::nullopt;
    SplitPlan plan;
    plan.snapshot = snapshot;
    const QString name = orderingName(sql);
    for (int c = 0; c < int(described.size()); ++c) {
        if (described[size_t(c)].name != name) continue;
        if (plan.key >= 0) return std::nullopt;  // two of that name
        plan.key = c;
    }
    if (plan.key < 0 || described[size_t(plan.key)].kind != ColumnKind::Integer)
        return std::nullopt;
    static const QRegularExpression estimate(QStringLiteral("\\brows=(\\d+)"));
    const QRegularExpressionMatch rows =
        estimate.match(firstText(dbc, db, QStringLiteral("explain ") + sql, values));
    if (!rows.hasMatch() || rows.captured(1).toLongLong() < kRowsToSplit) return std::nullopt;
    plan.firstPartRows = rows.captured(1).toLongLong() / 2;
    plan.quotedKey = db.handle().driver()->escapeIdentifier(described[size_t(plan.key)].name,
                                                            QSqlDriver::FieldName);
    return plan;
}

// The second part, read on a thread and a server session of its own into batches that wait
// until the first part is handed over. Whatever keeps it from reading every row of its part, the
// first session reads on instead: it only ever saves time.
class SecondPart {
    Q_DISABLE_COPY(SecondPart)

public:
    struct Query {
        ConnectionSettings settings;
        QString statement;  // expanded
        QVariantList values;
        SplitPlan plan;
        QString alias;
        std::vector<Described> described;
        std::vector<char> isBool;
        std::shared_ptr<const ListData> columns;
        const std::atomic<bool>* cancel = nullptr;
    };

    explicit SecondPart(Query query) : m_query(std::move(query)) {
        m_thread = std::thread([this] { run(); });
    }
    ~SecondPart() {
        m_stop.store(true, std::memory_order_relaxed);
        {
            // Looking up the boundary may take the server as long as reading the first part.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_lookingUp) SQLCancel(m_lookingUp);
        }
        m_thread.join();
    }

    // Where the second part begins: after every row whose key is at most this. Waits for it;
    // nullopt when the second part cannot be read.
    std::optional<qint64> boundary() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stage != Stage::Starting; });
        if (m_stage == Stage::Failed) return std::nullopt;
        return m_boundary;
    }

    // Waits until every row of the part is read: true, and takeBatches() has them.
    bool finish() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stage == Stage::Read || m_stage == Stage::Failed; });
        return m_stage == Stage::Read;
    }

    std::vector<std::shared_ptr<ListData>> takeBatches() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_batches);
    }

private:
    enum class Stage { Starting, Bounded, Read, Failed };

    void reach(Stage stage) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stage = stage;
        m_changed.notify_all();
    }

    bool stopped() const {
        return m_stop.load(std::memory_order_relaxed) || ListReader::isCancelled(m_query.cancel);
    }

    void run() {
        ListReadOutcome outcome;
        outcome.status = Failure{};  // until every row of the part is read
        std::unique_ptr<Database> db = listconnections::take(m_query.settings);
        if (!db) {
            if (Result<std::unique_ptr<Database>> opened = listconnections::open(m_query.settings))
                db = std::move(*opened);
        }
        if (db && OdbcListReader::canRead(*db) &&
            beginWith(*db,
                      QStringLiteral("set transaction snapshot '%1'").arg(m_query.plan.snapshot))) {
            if (read(connectionOf(*db), *db)) outcome.status = {};
            rollBack(*db);
        }
        reach(outcome.complete() ? Stage::Read : Stage::Failed);
        listconnections::giveBack(std::move(db), outcome);
    }

    bool read(SQLHDBC dbc, Database& db) {
        const SplitPlan& plan = m_query.plan;
        const QString part = ListReader::asSubquery(m_query.statement);
        Statement lookup;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &lookup.handle))) return false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (stopped()) return false;
            m_lookingUp = lookup.handle;
        }
        const QString key = firstText(
            dbc, db, lookup,
            // In one arg(): a "%1" of the statement's own stays as it is.
            QStringLiteral("select s.%1 from %2 s where s.%1 is not null offset %3 limit 1")
                .arg(plan.quotedKey, part, QString::number(plan.firstPartRows)),
            m_query.values);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lookingUp = nullptr;
        }
        bool isNumber = false;
        const qint64 boundary = key.toLongLong(&isNumber);
        if (!isNumber) return false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_boundary = boundary;
            m_stage = Stage::Bounded;
            m_changed.notify_all();
        }

        const ListDeliver keep = [this](std::shared_ptr<ListData> batch, bool) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_batches.push_back(std::move(batch));
        };
        ListReadOutcome outcome;
        ListBatcher batcher({kBatchRows, INT_MAX, kBatchRows, INT_MAX}, keep, &outcome);
        batcher.setColumns(std::make_shared<ListData>(m_query.columns->emptyCopy()));
        bool readable = true;
        const auto take = [&](const char* text, size_t size) {
            if (stopped()) return false;
            readable =
                appendRecordRow(text, size, m_query.described, m_query.isBool, batcher.row());
            if (!readable) return false;
            batcher.endRow();
            return true;
        };
        // The keys after the boundary, then the rows without one, as the statement orders them.
        for (const QString& condition :
             {QStringLiteral("s.%1 > %2").arg(plan.quotedKey, QString::number(boundary)),
              QStringLiteral("s.%1 is null").arg(plan.quotedKey)}) {
            const QString cursor = CursorRows::newName();
            Statement declare;
            if (!execute(dbc, db, declare,
                         QStringLiteral("declare %1 no scroll cursor for select %2::text from "
                                        "(select * from %3 s where %4) %2")
                             .arg(cursor, m_query.alias, part, condition),
                         m_query.values))
                return false;
            // A block at a time: this part's server process waits while a block is read, which
            // leaves the window some room beside two busy server processes. On two processors
            // the window's longest stall during the contract list's load fell from 29 to 41 ms
            // to 27 to 33, for 3 % more time.
            CursorRows rows(dbc, cursor, false);
            if (!rows.start(-1) || rows.read(take) != CursorRows::End::Last) return false;
            rows.stop();
            closeCursor(dbc, cursor);
        }
        batcher.finish();
        // The first session met a row of this part, or it would not wait for it.
        return readable && outcome.rows > 0;
    }

    static constexpr int kBatchRows = 16384;

    const Query m_query;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Stage m_stage = Stage::Starting;
    qint64 m_boundary = 0;
    SQLHSTMT m_lookingUp = nullptr;  // the boundary's statement while it runs
    std::vector<std::shared_ptr<ListData>> m_batches;
    std::thread m_thread;
};

// psqlODBC spends about a microsecond on every cell it hands over (a copy, an encoding check,
// a parse of each date-time), three times what the server spends writing it. Here the server
// writes each row as one record text, the driver hands over one cell a row, and the fields are
// read here, on this thread while the next block is fetched on another.
Path streamRecords(SQLHDBC dbc, Database& db, const QString& statement, const QVariantList& values,
                   const QString& snapshot, const std::atomic<bool>* cancel, ListBatcher& batcher,
                   ListReadOutcome* outcome) {
    const QString sql = db.expand(statement);
    std::vector<Described> described;
    {
        // The columns, without running the statement.
        Statement stmt;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt.handle))) {
            outcome->status = Failure{diagnostics(SQL_HANDLE_DBC, dbc)};
            return Path::Done;
        }
        const auto fail = [&] {
            outcome->status = Failure{diagnostics(SQL_HANDLE_STMT, stmt.handle)};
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
    const std::optional<SplitPlan> plan = planSplit(dbc, db, sql, values, described, snapshot);
    const QString cursor = CursorRows::newName();
    {
        Statement stmt;
        if (!execute(dbc, db, stmt,
                     QStringLiteral("declare %1 no scroll cursor for select %2::text from %3 %2")
                         .arg(cursor, alias, ListReader::asSubquery(sql)),
                     values))
            return Path::UseCells;  // a statement that does not nest: read it as it stands
    }

    auto columns = std::make_shared<ListData>();
    std::vector<char> isBool;
    for (const Described& d : described) {
        columns->addColumn(d.name, d.kind);
        isBool.push_back(d.type == SQL_BIT);
    }
    batcher.setColumns(columns);

    // When the list comes in two parts, this session reads the rows up to the boundary's key,
    // and those equal to it: whatever order the server gives rows of one key, none is read twice
    // or missed.
    std::unique_ptr<SecondPart> second;
    std::optional<qint64> boundary;
    bool cancelled = false, reachedSecondPart = false;
    QString readError;
    const auto take = [&](const char* text, size_t size) {
        // Between rows, as the other readers: what was handed over is all that comes.
        if (ListReader::isCancelled(cancel)) {
            cancelled = true;
            return false;
        }
        ListData& out = batcher.row();
        if (!appendRecordRow(text, size, described, isBool, out)) {
            readError = QStringLiteral("数据库返回的行无法读取。");
            return false;
        }
        if (boundary) {
            const ListData::Column& keys = out.column(plan->key);
            if (keys.nulls.back() || keys.integers.back() > *boundary) {
                // The second part's first row: its rows follow, once it has them all.
                if (second->finish()) {
                    batcher.dropRow();
                    reachedSecondPart = true;
                    return false;
                }
                second.reset();
                boundary.reset();
            }
        }
        batcher.endRow();
        return true;
    };

    CursorRows rows(dbc, cursor);
    if (Result<> started = rows.start(CursorRows::kFirstBlock); !started) {
        outcome->status = std::move(started);
        return Path::Done;
    }
    // The first block alone, so that the first screen paints on idle processors.
    CursorRows::End end = rows.read(take);
    if (end == CursorRows::End::AtLimit) {
        if (plan) {
            second = std::make_unique<SecondPart>(
                SecondPart::Query{listconnections::settingsFor(db.settings()), sql, values, *plan,
                                  alias, described, isBool, columns, cancel});
        }
        rows.allow(second ? plan->firstPartRows : -1);
        end = rows.read(take);
    }
    if (end == CursorRows::End::AtLimit) {
        if (second) boundary = second->boundary();
        if (!boundary) second.reset();
        rows.allow(-1);
        end = rows.read(take);
    }
    rows.stop();
    if (cancelled) {
        outcome->cancelled = true;
        return Path::Done;
    }
    if (!readError.isEmpty() || end == CursorRows::End::Failed) {
        outcome->status = Failure{readError.isEmpty() ? rows.error() : readError};
        return Path::Done;
    }
    if (reachedSecondPart) {
        std::vector<std::shared_ptr<ListData>> batches = second->takeBatches();
        for (size_t i = 0; i < batches.size(); ++i)
            batcher.handOverRows(std::move(batches[i]), i + 1 == batches.size());
        twoPartReads.fetch_add(1, std::memory_order_relaxed);
    }
    closeCursor(dbc, cursor);
    return Path::Done;
}

}  // namespace

bool OdbcListReader::mayReadInTwoParts(const Database& db, const QString& statement) {
    // Only a list connection's session may take its transactions' isolation (see beginWith).
    return db.settings().streamResults && usableProcessors() >= 2 &&
           !orderingName(db.expand(statement)).isEmpty();
}

OdbcListReader::OdbcListReader(Database& db, const QString& statement, QVariantList values,
                               const std::atomic<bool>* cancel)
    : ListReader(db, std::move(values), cancel), m_inTwoParts(mayReadInTwoParts(db, statement)) {}

Result<> OdbcListReader::beginSnapshot() {
    m_snapshot.clear();
    if (m_inTwoParts) {
        // The name goes into a statement of the second session's.
        static const QRegularExpression snapshotName(QStringLiteral("^[0-9A-Fa-f-]+$"));
        QString name;
        if (beginWith(m_db, QStringLiteral("select pg_export_snapshot()"), &name)) {
            if (snapshotName.match(name).hasMatch()) m_snapshot = name;
            return {};
        }
        // A server that cannot (a standby): as any list.
    }
    Statement stmt;
    return beginTransactionWith(
        m_db, QStringLiteral("set transaction isolation level repeatable read, read only"), stmt);
}

void OdbcListReader::endSnapshot() {
    rollBack(m_db);
}

void OdbcListReader::read(const QString& sql, ListBatcher& batcher, ListReadOutcome* outcome) {
    SQLHDBC dbc = connectionOf(m_db);
    if (localeIsUtf8() && streamRecords(dbc, m_db, sql, m_values, m_snapshot, m_cancel, batcher,
                                        outcome) == Path::Done)
        return;
    streamCells(dbc, m_db, sql, m_values, m_cancel, batcher, outcome);
}
