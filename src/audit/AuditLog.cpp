#include "audit/AuditLog.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDriver>
#include <QSysInfo>

#include "data/Database.h"
#include "data/Schema.h"
#include "rental/Money.h"
#include "util/NumberText.h"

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

// The columns that hold an amount of money, shown with two decimals.
bool isMoney(const QString& column) {
    static const QSet<QString> money = [] {
        QSet<QString> names;
        for (const char* name :
             {"押金", "日租金", "周末租金", "周租金", "月租金", "超时费用", "租车费用", "加油费",
              "罚单", "维修费用", "其它费用", "实收押金费用", "实际租车费用"})
            names.insert(QString::fromUtf8(name));
        return names;
    }();
    return money.contains(column);
}

QString readableValue(const QString& column, const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return QStringLiteral("(空)");
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
        case QJsonValue::Double:
            return isMoney(column) ? Money::fromNumber(v.toDouble()).fixedText()
                                   : numberText(v.toDouble());
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            break;
    }
    return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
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

QString AuditLog::readableChanges(const QString& stored) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return stored;
    const QJsonObject changed = doc.object();
    QStringList parts;
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        const QString column = it.key();
        const QJsonValue v = it.value();
        if (v.isObject() && v.toObject().contains(kOld) && v.toObject().contains(kNew)) {
            const QJsonObject pair = v.toObject();
            parts << QStringLiteral("%1: %2 → %3")
                         .arg(column, readableValue(column, pair.value(kOld)),
                              readableValue(column, pair.value(kNew)));
        } else if (column == kPasswordColumn && v.toString() == kPasswordChanged) {
            parts << kPasswordChanged;
        } else {
            parts << QStringLiteral("%1: %2").arg(column, readableValue(column, v));
        }
    }
    return parts.join(QStringLiteral("; "));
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
