#include "shell/AdminAccounts.h"

#include "audit/AuditLog.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "util/Messages.h"
#include "util/PasswordHash.h"

AdminAccounts::CheckResult AdminAccounts::check(const QString& name, const QString& password) {
    const Result<Recordset> rs = m_db.OpenRecordset(
        QStringLiteral("select {ID}, {密码} from {%1} where {名称} = ?").arg(schema::kAdmins),
        {name});
    if (!rs) return {Check::Failed, rs.failure(), std::nullopt};
    CheckResult result{Check::Refused, {}, std::nullopt};
    if (rs->recordCount() != 1) return result;
    const QVariant stored = rs->value(0, 1);
    if (!stored.isValid() || stored.isNull() || !passwords::verify(stored.toString(), password))
        return result;
    result.check = Check::Accepted;
    if (passwords::isHash(stored.toString())) return result;
    // Without a hash nothing is written: an empty password would lock the account out.
    const QString hashed = passwords::hash(password);
    const Result<> upgraded =
        hashed.isEmpty() ? Result<>(Failure{msg::kCannotHashPassword, Failure::Kind::Other})
                         : storeHash(rs->value(0, 0).toLongLong(), name, hashed);
    if (!upgraded) {
        result.notUpgraded =
            Failure{kNotUpgradedMessage.arg(upgraded.failure().text), upgraded.failure().kind};
    }
    return result;
}

Result<bool> AdminAccounts::hasAny() {
    const FirstValue v =
        m_db.GetFirstValue(QStringLiteral("select count(*) from {%1}").arg(schema::kAdmins));
    if (v.failed()) return v.failure();
    return v.number().value_or(0) > 0;
}

Result<> AdminAccounts::storeHash(qint64 id, const QString& name, const QString& hashed) {
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    const Result<AuditLog::Row> before = AuditLog::read(m_db, schema::kAdmins, id);
    if (!before) return before.failure();
    const Result<> updated = m_db.ExeSql(
        QStringLiteral("update {%1} set {密码} = ? where {ID} = ?").arg(schema::kAdmins),
        {hashed, id});
    if (!updated) return updated;
    if (const Result<> logged =
            AuditLog::record(m_db, AuditLog::kSave, schema::kAdmins, id, *before, name);
        !logged)
        return logged;
    return tx.commit();
}

Result<> AdminAccounts::create(const QString& name, const QString& password) {
    const QString hashed = passwords::hash(password);
    if (hashed.isEmpty()) return Failure{msg::kCannotHashPassword, Failure::Kind::Other};
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    const Result<> inserted = m_db.ExeSql(
        QStringLiteral("insert into {%1} ({名称}, {密码}) values (?, ?)").arg(schema::kAdmins),
        {name, hashed});
    if (!inserted) return inserted;
    if (const Result<> logged = AuditLog::recordInsert(m_db, AuditLog::kAdd, schema::kAdmins);
        !logged)
        return logged;
    return tx.commit();
}
