#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include "audit/Actor.h"
#include "util/Result.h"

class Database;

// The trail of who changed what: one row of 操作日志 per write, appended on the write's own
// connection inside its open transaction, so a write that is rolled back leaves no row and a
// crash leaves both or neither. Refuses to write outside a transaction.
//
// A write reads the row before changing it and hands that to record(), which reads the row again
// and stores the fields that differ, old and new, as JSON. Passwords are never stored, only
// "密码已更改".
class AuditLog {
public:
    // Actions.
    static inline const QString kAdd = QStringLiteral("新增");
    static inline const QString kSave = QStringLiteral("修改");
    static inline const QString kDelete = QStringLiteral("删除");
    static inline const QString kRentOut = QStringLiteral("租车");
    static inline const QString kSaveContract = QStringLiteral("修改合同");
    static inline const QString kDeleteContract = QStringLiteral("删除合同");
    static inline const QString kReturn = QStringLiteral("还车");
    static inline const QString kBook = QStringLiteral("预订登记");
    static inline const QString kCancelBooking = QStringLiteral("取消预订");
    static inline const QString kFulfilBooking = QStringLiteral("完成预订");
    static inline const QString kRestore = QStringLiteral("恢复数据库");
    // A write or a look the actor has no right to: the row names what was tried.
    static inline const QString kRefused = QStringLiteral("拒绝");
    static inline const QString kOpenTrail = QStringLiteral("查看操作日志");

    static inline const QString kPasswordChanged = QStringLiteral("密码已更改");

    using Row = QVariantMap;  // column -> value; empty: no such row

    // Row `id` of `table` as it stands in the open transaction.
    static Result<Row> read(Database& db, const QString& table, qint64 id);

    // Logs `actor`'s change of row `id` from `before` to what it holds now. An empty `before` is
    // an insert, a row that is gone a delete.
    static Result<> record(Database& db, const Actor& actor, const QString& action,
                           const QString& table, qint64 id, const Row& before);
    // Logs the row the latest insert on this connection created. Its key in *id when asked.
    static Result<> recordInsert(Database& db, const Actor& actor, const QString& action,
                                 const QString& table, qint64* id = nullptr);
    // Logs an event that is no row's change (a restore) with its own details.
    static Result<> recordEvent(Database& db, const Actor& actor, const QString& action,
                                const QJsonObject& details);

    // Logs that `actor` was refused `tried` (an action above) on row `id` of `table`, both empty
    // for what is no row's write: 变更内容 is {"尝试": tried}.
    static Result<> recordRefusal(Database& db, const Actor& actor, const QString& tried,
                                  const QString& table = QString(),
                                  const QVariant& id = QVariant());

    // The changed fields as stored in 变更内容: {"列": {"old": …, "new": …}, …}.
    static QJsonObject changes(const QString& table, const Row& before, const Row& after);

    // 变更内容 as a clerk reads it: "日租金: 200.00 → 250.00; 车辆颜色: 白 → 黑", amounts with two
    // decimals, a password as "密码已更改". A text that is no such JSON is returned as it is.
    static QString readableChanges(const QString& stored);

private:
    static Result<> append(Database& db, const Actor& actor, const QString& action,
                           const QString& table, const QVariant& id, const QJsonObject& details);
};
