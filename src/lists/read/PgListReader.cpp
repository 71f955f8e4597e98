#include "lists/read/PgListReader.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QByteArray>
#include <QLocale>
#include <QSqlDriver>
#include <memory>
#include <vector>

#include "data/ColumnKind.h"
#include "data/Database.h"
#include "lists/read/ListBatcher.h"
#include "lists/storage/ListData.h"
#include "util/Messages.h"

namespace {

PGconn* connectionOf(const Database& db) {
    if (db.backend() != ConnectionSettings::Backend::Postgres || !db.isOpen()) return nullptr;
    const QSqlDatabase handle = db.handle();
    if (!handle.driver()) return nullptr;
    const QVariant v = handle.driver()->handle();
    // Qt names the handle's type after libpq's struct tag.
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
        return nullptr;
    PGconn* conn = *static_cast<PGconn* const*>(v.constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        return nullptr;
    return conn;
}

// The type Qt's driver would report for a column, so that unknown columns get the same kind.
QMetaType::Type reportedType(Oid type) {
    switch (type) {
        case 16:
            return QMetaType::Bool;
        case 20:
            return QMetaType::LongLong;
        case 21:
        case 23:
            return QMetaType::Int;
        case 26:
            return QMetaType::UInt;
        case 700:
        case 701:
        case 1700:
            return QMetaType::Double;
        case 1082:
            return QMetaType::QDate;
        case 1083:
            return QMetaType::QTime;
        case 1114:
        case 1184:
            return QMetaType::QDateTime;
        case 17:
            return QMetaType::QByteArray;
        default:
            return QMetaType::QString;
    }
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

QString errorText(PGconn* conn, const PGresult* r) {
    QString text;
    if (r) text = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    if (text.isEmpty() && r) text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    if (text.isEmpty()) text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return text.isEmpty() ? msg::kDatabaseFailed : text;
}

QByteArray parameterText(const QVariant& v) {
    switch (v.metaType().id()) {
        case QMetaType::Bool:
            return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        case QMetaType::Double:
        case QMetaType::Float:
            return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        default:
            return v.toString().toUtf8();
    }
}

std::shared_ptr<ListData> columnsOf(const PGresult* r) {
    auto columns = std::make_shared<ListData>();
    for (int c = 0; c < PQnfields(r); ++c) {
        const QString name = QString::fromUtf8(PQfname(r, c));
        ListReader::addColumn(*columns, name, reportedType(PQftype(r, c)));
    }
    return columns;
}

// Ends whatever the server still sends, so that the connection is idle again.
void drain(PGconn* conn) {
    while (PGresult* r = PQgetResult(conn)) PQclear(r);
}

}  // namespace

PgListReader::PgListReader(Database& db, QVariantList values, const std::atomic<bool>* cancel)
    : ListReader(db, std::move(values), cancel) {}

bool PgListReader::canRead(const Database& db) {
    return connectionOf(db) != nullptr;
}

bool PgListReader::stillConnected(const Database& db) {
    PGconn* conn = connectionOf(db);
    if (!conn) return false;
    // An idle connection is sent nothing unasked; a server that ends it sends why, then closes.
    pollfd socket{PQsocket(conn), POLLIN, 0};
    if (::poll(&socket, 1, 0) <= 0) return true;
    return PQconsumeInput(conn) && PQstatus(conn) == CONNECTION_OK;
}

Result<> PgListReader::beginSnapshot() {
    PGconn* conn = connectionOf(m_db);
    Q_ASSERT(conn);
    const PgResult r{PQexec(conn, "begin isolation level repeatable read, read only")};
    if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) return {};
    return Failure{errorText(conn, r.get())};
}

void PgListReader::endSnapshot() {
    // Also after a failure or a cancel, which leave the transaction aborted.
    if (PGconn* conn = connectionOf(m_db)) PQclear(PQexec(conn, "rollback"));
}

QString PgListReader::numberedPlaceholders(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 8);
    int next = 1;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside is two quotes in a row: the loop closes and reopens.
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? sql.size() : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('-') && sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('/') && sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? sql.size() : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(next++);
        } else {
            out += c;
        }
    }
    return out;
}

void PgListReader::read(const QString& statement, ListBatcher& batcher, ListReadOutcome* outcome) {
    PGconn* conn = connectionOf(m_db);
    Q_ASSERT(conn);
    const QByteArray sql = numberedPlaceholders(m_db.expand(statement)).toUtf8();
    std::vector<QByteArray> texts;
    std::vector<const char*> params;
    texts.reserve(size_t(m_values.size()));
    for (const QVariant& value : m_values) {
        const QVariant v = m_db.bindable(value);
        if (!v.isValid() || v.isNull()) {
            params.push_back(nullptr);
            continue;
        }
        texts.push_back(parameterText(v));
        params.push_back(texts.back().constData());
    }
    if (!PQsendQueryParams(conn, sql.constData(), int(params.size()), nullptr, params.data(),
                           nullptr, nullptr, 0) ||
        !PQsetSingleRowMode(conn)) {
        outcome->status = Failure{errorText(conn, nullptr)};
        drain(conn);
        return;
    }
    std::vector<ColumnKind> kinds;
    while (PgResult r{PQgetResult(conn)}) {
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            if (!batcher.hasColumns()) batcher.setColumns(columnsOf(r.get()));
            if (status == PGRES_TUPLES_OK) continue;  // the end: no row in it
            if (stopsAtCancel(outcome)) {
                if (PGcancel* handle = PQgetCancel(conn)) {
                    char ignored[256];
                    PQcancel(handle, ignored, int(sizeof ignored));
                    PQfreeCancel(handle);
                }
                drain(conn);
                return;
            }
            ListData& row = batcher.row();
            const int n = row.columnCount();
            for (int c = 0; c < n; ++c) {
                if (PQgetisnull(r.get(), 0, c)) {
                    row.appendText(c, nullptr, 0);
                } else if (row.columnKind(c) == ColumnKind::Other &&
                           PQftype(r.get(), c) == 16) {  // bool, as Qt's driver gives it
                    row.append(c, QVariant(*PQgetvalue(r.get(), 0, c) == 't'));
                } else {
                    row.appendText(c, PQgetvalue(r.get(), 0, c), PQgetlength(r.get(), 0, c));
                }
            }
            batcher.endRow();
            continue;
        }
        outcome->status = Failure{errorText(conn, r.get())};
        drain(conn);
        return;
    }
}
