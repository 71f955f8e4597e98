#include "audit/Rights.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "data/Transaction.h"
#include "util/Messages.h"

namespace rights {

namespace {

// The columns whose values set a price: a car's tariffs and deposit, a member type's rate.
QStringList pricedColumns(const QString& table) {
    if (table == schema::kCars)
        return {QStringLiteral("押金"),   QStringLiteral("日租金"), QStringLiteral("周末租金"),
                QStringLiteral("周租金"), QStringLiteral("月租金"), QStringLiteral("超时费用")};
    if (table == schema::kMemberTypes) return {QStringLiteral("打折率")};
    return {};
}

bool isEmptyValue(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

Result<> appendRefusal(Database& db, const Actor& actor, const QString& tried, const QString& table,
                       const QVariant& id) {
    Transaction tx(db);
    if (!tx.isActive()) return tx.failure();
    if (const Result<> logged = AuditLog::recordRefusal(db, actor, tried, table, id); !logged)
        return logged;
    return tx.commit();
}

// The refusal is shown whether or not its row could be written; a failed row says why.
Failure refusal(Database& db, const Actor& actor, const QString& tried, const QString& table,
                const QVariant& id) {
    if (const Result<> logged = appendRefusal(db, actor, tried, table, id); !logged)
        return {msg::kManagerOnly + QLatin1Char('\n') + logged.failure().text,
                Failure::Kind::NotPermitted};
    return {msg::kManagerOnly, Failure::Kind::NotPermitted};
}

}  // namespace

bool mayWrite(const Actor& actor, const QString& table, Write write, const QStringList& columns,
              const QVariantList& values, const AuditLog::Row& before) {
    if (actor.isManager()) return true;
    if (write == Write::Delete || table == schema::kAdmins) return false;
    // A clerk corrects a contract while it is open; a returned one is settled.
    if (table == schema::kContracts && write == Write::Change)
        return before.value(QStringLiteral("合同状态")).toString() == schema::kContractOpen;
    const QStringList priced = pricedColumns(table);
    for (int i = 0; i < columns.size(); ++i) {
        if (!priced.contains(columns.at(i))) continue;
        const QVariant value = values.value(i);
        if (write == Write::Add) {
            if (!isEmptyValue(value)) return false;
            continue;
        }
        const AuditLog::Row was{{columns.at(i), before.value(columns.at(i))}};
        const AuditLog::Row now{{columns.at(i), value}};
        if (!AuditLog::changes(table, was, now).isEmpty()) return false;
    }
    return true;
}

Failure refuse(Database& db, Transaction& tx, const Actor& actor, const QString& tried,
               const QString& table, const QVariant& id) {
    tx.rollback();
    return refusal(db, actor, tried, table, id);
}

Result<> requireManager(Database& db, const Actor& actor, const QString& tried) {
    if (actor.isManager()) return {};
    return refusal(db, actor, tried, QString(), QVariant());
}

Result<> lockAdministrators(Database& db) {
    const QString dialect = db.dialect();
    if (dialect == QLatin1String("postgresql"))
        return db.ExeSql(
            QStringLiteral("lock table {%1} in share row exclusive mode").arg(schema::kAdmins));
    if (dialect == QLatin1String("mssql")) {
        const FirstValue held =
            db.GetFirstValue(QStringLiteral("select count(*) from {%1} with (tablockx, holdlock)")
                                 .arg(schema::kAdmins));
        if (held.failed()) return held.failure();
    }
    // SQLite: the write transaction began IMMEDIATE and keeps every other writer out.
    return {};
}

Result<> keepsAManager(Database& db, const AuditLog::Row& before) {
    if (before.value(schema::kRoleColumn).toString() != roleText(Role::Manager)) return {};
    const FirstValue managers =
        db.GetFirstValue(QStringLiteral("select count(*) from {%1} where {%2} = ?")
                             .arg(schema::kAdmins, schema::kRoleColumn),
                         {roleText(Role::Manager)});
    if (managers.failed()) return managers.failure();
    if (managers.number().value_or(0) < 1)
        return Failure{msg::kLastManager, Failure::Kind::NotPermitted};
    return {};
}

}  // namespace rights
