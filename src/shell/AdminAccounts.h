#pragma once

#include <QString>
#include <optional>

#include "audit/Actor.h"
#include "util/Result.h"

class Database;

// The administrator accounts that may log in, as the login and the first start need them.
class AdminAccounts {
public:
    enum class Check { Accepted, Refused, Failed };

    struct CheckResult {
        Check check = Check::Failed;
        Actor actor;      // who logged in, when Accepted
        Failure failure;  // why the lookup Failed
        // Accepted, but the password still stored in clear could not be replaced by its hash.
        std::optional<Failure> notUpgraded;
    };

    // %1: why (the hash could not be made, the database refused the update).
    static inline const QString kNotUpgradedMessage =
        QStringLiteral("登录成功,但未能把该账号的密码改为散列保存,原密码保持不变:%1");

    explicit AdminAccounts(Database& db) : m_db(db) {}

    // A name that does not exist is refused after the same hash check as a wrong password.
    // Accepted only when exactly one account has this name (compared as typed) and the password
    // matches exactly. A password still stored in clear is replaced by its hash on success; when
    // that fails the stored value stays as it was and the login still succeeds.
    CheckResult check(const QString& name, const QString& password);

    Result<bool> hasAny();
    // A new account with `role`, made by `actor`, who must be a manager (else refused, the
    // refusal logged, kind NotPermitted).
    Result<> create(const Actor& actor, const QString& name, const QString& password,
                    Role role = Role::Clerk);
    // The first administrator, a manager, inserted only while there is none, in one transaction: false
    // (and nothing written) when an account exists by then, made from another desk perhaps.
    Result<bool> createFirst(const QString& name, const QString& password);

private:
    // Replaces a password stored in clear by its hash, as the account logging in (`actor`).
    Result<> storeHash(qint64 id, const Actor& actor, const QString& hashed);

    Database& m_db;
};
