#pragma once

#include <QString>

#include "util/Result.h"

class Database;

// The administrator accounts that may log in, as the login and the first start need them.
class AdminAccounts {
public:
    enum class Check { Accepted, Refused, Failed };

    struct CheckResult {
        Check check = Check::Failed;
        Failure failure;  // why the lookup Failed
    };

    explicit AdminAccounts(Database& db) : m_db(db) {}

    // Accepted only when exactly one account has this name (compared as typed) and the password
    // matches exactly. A password still stored in clear is replaced by its hash on success.
    CheckResult check(const QString& name, const QString& password);

    Result<bool> hasAny();
    Result<> create(const QString& name, const QString& password);

private:
    Database& m_db;
};
