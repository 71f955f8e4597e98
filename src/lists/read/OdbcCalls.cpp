#include "lists/read/OdbcCalls.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QStringList>
#include <algorithm>

#include "data/Database.h"
#include "util/Messages.h"

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16");

namespace odbccalls {

namespace {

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

}  // namespace

SQLHDBC connectionOf(const Database& db) {
    if (db.backend() != ConnectionSettings::Backend::Odbc || !db.isOpen()) return nullptr;
    const QSqlDatabase handle = db.handle();
    if (!handle.driver()) return nullptr;
    const QVariant v = handle.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "void*") != 0) return nullptr;
    return *static_cast<SQLHDBC const*>(v.constData());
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
    return text.isEmpty() ? msg::kDatabaseFailed : text;
}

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

Result<> execute(SQLHDBC dbc, Database& db, Statement& stmt, const QString& sql,
                 const QVariantList& values) {
    if (!stmt.handle && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt.handle)))
        return Failure{diagnostics(SQL_HANDLE_DBC, dbc)};
    std::vector<Parameter> parameters;
    std::u16string text = sql.toStdU16String();
    if (!bindValues(stmt.handle, db, values, parameters) ||
        !SQL_SUCCEEDED(SQLExecDirectW(stmt.handle, reinterpret_cast<SQLWCHAR*>(text.data()),
                                      SQLINTEGER(text.size()))))
        return Failure{diagnostics(SQL_HANDLE_STMT, stmt.handle)};
    return {};
}

QString firstText(SQLHDBC dbc, Database& db, const QString& sql, const QVariantList& values) {
    Statement stmt;
    return firstText(dbc, db, stmt, sql, values);
}

QString firstText(SQLHDBC dbc, Database& db, Statement& stmt, const QString& sql,
                  const QVariantList& values) {
    return execute(dbc, db, stmt, sql, values) ? firstColumnText(stmt.handle) : QString();
}

QString firstColumnText(SQLHSTMT stmt) {
    if (!SQL_SUCCEEDED(SQLFetch(stmt))) return {};
    char text[1024];
    SQLLEN length = 0;
    if (!SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length)) ||
        length == SQL_NULL_DATA)
        return {};
    return QString::fromUtf8(text, qsizetype(std::min<SQLLEN>(length, sizeof text - 1)));
}

void closeCursor(SQLHDBC dbc, const QString& cursor) {
    Statement close;
    std::u16string closing = QStringLiteral("close %1").arg(cursor).toStdU16String();
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &close.handle)))
        SQLExecDirectW(close.handle, reinterpret_cast<SQLWCHAR*>(closing.data()),
                       SQLINTEGER(closing.size()));
}

}  // namespace odbccalls
