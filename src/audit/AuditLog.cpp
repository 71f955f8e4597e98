#include "audit/AuditLog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDriver>
#include <QSysInfo>

#include "data/Database.h"
#include "data/Schema.h"

namespace {

const QString kOld = QStringLiteral("old");
const QString kNew = QStringLiteral("new");
const QString kPasswordColumn = QStringLiteral("密码");

// One text form per value whatever the backend: SQLite hands date-times back as text, the
// servers as date-times; numbers as numbers, so 200 and 200.0 compare equal.
QJsonValue jsonOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QJsonValue::Null;
    switch (v.metaType().id()) {
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return v.toDouble();
        default:
            return v.toString();
    }
}

bool isSecret(const QString& table, const QString& column) {
    return table == schema::kAdmins && column == kPasswordColumn;
}

Result<QVariant> lastInsertedKey(Database& db) {
    QString statement = QStringLiteral("select last_insert_rowid()");
    if (db.backend() != ConnectionSettings::Backend::Sqlite) {
        const QSqlDriver* driver = db.handle().driver();
        const bool sqlServer = driver && driver->dbmsType() == QSqlDriver::MSSqlServer;
        // @@IDENTITY, not SCOPE_IDENTITY(): the insert ran in a batch of its own.
        statement =
            sqlServer ? QStringLiteral("select @@IDENTITY") : QStringLiteral("select lastval()");
    }
    const FirstValue key = db.GetFirstValue(statement);
    if (!key.hasValue()) return key.failure();
    return key.value();
}

}  // namespace

Result<AuditLog::Row> AuditLog::read(Database& db, const QString& table, qint64 id) {
    const Result<Recordset> rs =
        db.OpenRecordset(QStringLiteral("select * from {%1} where {ID} = ?").arg(table), {id});
    if (!rs) return rs.failure();
    Row row;
    if (rs->isEmpty()) return row;
    for (int c = 0; c < rs->fieldCount(); ++c) row.insert(rs->field(c).name, rs->value(0, c));
    return row;
}

QJsonObject AuditLog::changes(const QString& table, const Row& before, const Row& after) {
    QSet<QString> columns;
    for (auto it = before.cbegin(); it != before.cend(); ++it) columns.insert(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it) columns.insert(it.key());
    columns.remove(schema::kId);
    QJsonObject out;
    for (const QString& column : columns) {
        const QJsonValue old = jsonOf(before.value(column));
        const QJsonValue now = jsonOf(after.value(column));
        if (old == now) continue;
        if (isSecret(table, column))
            out.insert(column, kPasswordChanged);
        else
            out.insert(column, QJsonObject{{kOld, old}, {kNew, now}});
    }
    return out;
}

Result<> AuditLog::record(Database& db, const Actor& actor, const QString& action,
                          const QString& table, qint64 id, const Row& before) {
    const Result<Row> after = read(db, table, id);
    if (!after) return after.failure();
    return append(db, actor, action, table, id, changes(table, before, *after));
}

Result<> AuditLog::recordInsert(Database& db, const Actor& actor, const QString& action,
                                const QString& table, qint64* id) {
    const Result<QVariant> key = lastInsertedKey(db);
    if (!key) return key.failure();
    const qint64 newId = key->toLongLong();
    if (id) *id = newId;
    return record(db, actor, action, table, newId, {});
}

Result<> AuditLog::recordEvent(Database& db, const Actor& actor, const QString& action,
                               const QJsonObject& details) {
    return append(db, actor, action, QString(), QVariant(QMetaType::fromType<qint64>()), details);
}

Result<> AuditLog::recordRefusal(Database& db, const Actor& actor, const QString& tried,
                                 const QString& table, const QVariant& id) {
    const QVariant key = id.isValid() ? id : QVariant(QMetaType::fromType<qint64>());
    return append(db, actor, kRefused, table, key, {{QStringLiteral("尝试"), tried}});
}

Result<> AuditLog::append(Database& db, const Actor& actor, const QString& action,
                          const QString& table, const QVariant& id, const QJsonObject& details) {
    if (!db.inTransaction())
        return Failure{QStringLiteral("操作日志只能随写入在同一事务中记录。"),
                       Failure::Kind::Other};
    return db.ExeSql(
        QStringLiteral("insert into {%1} ({时间}, {管理员}, {柜台}, {操作}, {数据表}, "
                       "{记录ID}, {变更内容}) values (?, ?, ?, ?, ?, ?, ?)")
            .arg(schema::kAuditLog),
        {QDateTime::currentDateTime(), actor.name, QSysInfo::machineHostName(), action, table, id,
         QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact))});
}
