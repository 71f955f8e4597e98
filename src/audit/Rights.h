#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "audit/Actor.h"
#include "audit/AuditLog.h"
#include "util/Result.h"

class Database;
class Transaction;

// Who may do what. A desk clerk does the desk's work; only a manager changes the accounts, the
// prices (a car's tariffs and deposits, a member type's rate), deletes records or contracts,
// restores the database and reads the trail. Every write checks here, in its own transaction.
namespace rights {

enum class Write { Add, Change, Delete };

// Whether `actor` may make this write of `table`: `columns` set to `values` on a row that holds
// `before` now (nothing for an Add). A clerk may touch a priced column only to leave it as it is,
// and corrects a contract only while it is open.
bool mayWrite(const Actor& actor, const QString& table, Write write,
              const QStringList& columns = {}, const QVariantList& values = {},
              const AuditLog::Row& before = {});

// The refusal of `actor`'s attempt at `tried` (an AuditLog action) on row `id` of `table`: the
// write's transaction `tx` is rolled back, a row 操作 "拒绝" naming the attempt is committed in
// a transaction of its own, and the refusal to show comes back (its kind NotPermitted).
Failure refuse(Database& db, Transaction& tx, const Actor& actor, const QString& tried,
               const QString& table = QString(), const QVariant& id = QVariant());
// Nothing when `actor` is a manager; else the refusal, logged as refuse() does. For what is no
// write of a row: a restore, a look at the trail.
Result<> requireManager(Database& db, const Actor& actor, const QString& tried);

// Inside the open transaction of a write of 管理员信息: takes the table so that no other desk's
// change of an account comes between this write and the check after it.
Result<> lockAdministrators(Database& db);
// After such a write of an account that held `before`: the refusal when it was a manager and
// no manager is left.
Result<> keepsAManager(Database& db, const AuditLog::Row& before);

}  // namespace rights
