#include "shell/AdminAccounts.h"

#include "audit/AuditLog.h"
#include "audit/Rights.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "util/Messages.h"
#include "util/PasswordHash.h"

namespace {

// A name that does not exist costs the same hash check as one that does, so the time of a
// refusal does not tell which names are accounts.
const QString& dummyHash() {
    static const QString hash = passwords::hash(QStringLiteral("carrental-no-such-account"));
    return hash;
}

// Clear text from an old database, compared without stopping at the first difference.
bool equalInConstantTime(const QString& stored, const QString& typed) {
    const QByteArray a = stored.toUtf8();
    const QByteArray b = typed.toUtf8();
    const qsizetype n = qMax(a.size(), b.size());
    unsigned difference = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a[i]) : 0;
        const unsigned char y = i < b.size() ? uchar(b[i]) : 0;
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

// A password still in clear, or none, costs the same hash check as a hashed one, so the time
// of a refusal does not tell which accounts have not logged in since their hash was due.
bool passwordMatches(const QVariant& stored, const QString& typed) {
    const bool missing = !stored.isValid() || stored.isNull();
    if (!missing && passwords::isHash(stored.toString()))
        return passwords::verify(stored.toString(), typed);
    if (!dummyHash().isEmpty()) passwords::verify(dummyHash(), typed);
    return !missing && equalInConstantTime(stored.toString(), typed);
}

}  // namespace

AdminAccounts::CheckResult AdminAccounts::check(const QString& name, const QString& password) {
    const Result<Recordset> rs =
        m_db.OpenRecordset(QStringLiteral("select {ID}, {密码}, {%2} from {%1} where {名称} = ?")
                               .arg(schema::kAdmins, schema::kRoleColumn),
                           {name});
    if (!rs) return {Check::Failed, {}, rs.failure(), std::nullopt};
    CheckResult result{Check::Refused, {}, {}, std::nullopt};
    if (rs->recordCount() != 1) {
        if (!dummyHash().isEmpty()) passwords::verify(dummyHash(), password);
        return result;
    }
    const QVariant stored = rs->value(0, 1);
    if (!passwordMatches(stored, password)) return result;
    result.check = Check::Accepted;
    // A role that is neither (written by another tool) gives the lesser right.
    result.actor = Actor{name, roleFromText(rs->value(0, 2).toString()).value_or(Role::Clerk)};
    if (passwords::isHash(stored.toString())) return result;
    // Without a hash nothing is written: an empty password would lock the account out.
    const QString hashed = passwords::hash(password);
    const Result<> upgraded =
        hashed.isEmpty() ? Result<>(Failure{msg::kCannotHashPassword, Failure::Kind::Other})
                         : storeHash(rs->value(0, 0).toLongLong(), result.actor, hashed);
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

Result<> AdminAccounts::storeHash(qint64 id, const Actor& actor, const QString& hashed) {
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    const Result<AuditLog::Row> before = AuditLog::read(m_db, schema::kAdmins, id);
    if (!before) return before.failure();
    const Result<> updated = m_db.ExeSql(
        QStringLiteral("update {%1} set {密码} = ? where {ID} = ?").arg(schema::kAdmins),
        {hashed, id});
    if (!updated) return updated;
    if (const Result<> logged =
            AuditLog::record(m_db, actor, AuditLog::kSave, schema::kAdmins, id, *before);
        !logged)
        return logged;
    return tx.commit();
}

Result<> AdminAccounts::create(const Actor& actor, const QString& name, const QString& password,
                               Role role) {
    const QString hashed = passwords::hash(password);
    if (hashed.isEmpty()) return Failure{msg::kCannotHashPassword, Failure::Kind::Other};
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    if (!rights::mayWrite(actor, schema::kAdmins, rights::Write::Add))
        return rights::refuse(m_db, tx, actor, AuditLog::kAdd, schema::kAdmins);
    const Result<> inserted =
        m_db.ExeSql(QStringLiteral("insert into {%1} ({名称}, {密码}, {%2}) values (?, ?, ?)")
                        .arg(schema::kAdmins, schema::kRoleColumn),
                    {name, hashed, roleText(role)});
    if (!inserted) return inserted;
    if (const Result<> logged =
            AuditLog::recordInsert(m_db, actor, AuditLog::kAdd, schema::kAdmins);
        !logged)
        return logged;
    return tx.commit();
}

Result<bool> AdminAccounts::createFirst(const QString& name, const QString& password) {
    const QString hashed = passwords::hash(password);
    if (hashed.isEmpty()) return Failure{msg::kCannotHashPassword, Failure::Kind::Other};
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    // Another desk may be creating its first administrator at the same moment: the count and the
    // insert must not interleave with its own.
    if (const Result<> locked = rights::lockAdministrators(m_db); !locked) return locked.failure();
    const FirstValue existing =
        m_db.GetFirstValue(QStringLiteral("select count(*) from {%1}").arg(schema::kAdmins));
    if (existing.failed()) return existing.failure();
    if (existing.number().value_or(0) > 0) return false;
    // The first account is the shop's manager: only a manager can make the others.
    const Result<> inserted =
        m_db.ExeSql(QStringLiteral("insert into {%1} ({名称}, {密码}, {%2}) values (?, ?, ?)")
                        .arg(schema::kAdmins, schema::kRoleColumn),
                    {name, hashed, roleText(Role::Manager)});
    if (!inserted) return inserted.failure();
    // Nobody is logged in yet: the new administrator, the shop's first, is the one who acts.
    if (const Result<> logged = AuditLog::recordInsert(m_db, Actor{name, Role::Manager},
                                                       AuditLog::kAdd, schema::kAdmins);
        !logged)
        return logged.failure();
    if (const Result<> committed = tx.commit(); !committed) return committed.failure();
    return true;
}
