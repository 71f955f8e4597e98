#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>
#include <optional>

#include "audit/Actor.h"
#include "rental/Money.h"
#include "util/Result.h"

class Database;

// A traffic violation as the authorities report it: by plate and time, weeks after the car came
// back. It is matched to the rental whose car it was at that moment.
struct Violation {
    QString plate;       // 车牌ID
    QDateTime at;        // 违章时间
    QString place;       // 违章地点
    QString act;         // 违章行为
    Money fine;          // 罚款金额
    int points = 0;      // 扣分
};

// The rental a violation falls in, with whom to call about it.
struct RentalMatch {
    qint64 contractId = -1;
    QString contractNo;
    QString customer;      // 客户ID as the contract holds it
    QString customerName;  // from the customer's record; empty when it is gone
    QString phone;
    QDateTime pickUp;
    QDateTime returned;  // invalid while the contract is open
};

class ViolationService {
    Q_DISABLE_COPY(ViolationService)

public:
    explicit ViolationService(Database& db) : m_db(db) {}

    // The four states of 处理状态, in the order a violation goes through them.
    static const QStringList& states();
    static inline const QString kNoRentalMessage =
        QStringLiteral("该时间没有租赁合同:违章发生时车辆在本店。");

    // The contract of car `plate` whose period holds `at`: from 租车时间 through 归还日期, both
    // seconds included, or through `now` while it is open. Nothing when no rental covers it.
    Result<std::optional<RentalMatch>> findRental(const QString& plate, const QDateTime& at,
                                                  const QDateTime& now) const;

    // The one statement findRental() sends, with its values, for the engines' own shells to run.
    struct Statement {
        QString sql;
        QVariantList values;
    };
    Statement findRentalStatement(const QString& plate, const QDateTime& at) const;

    // Records `actor`'s violation as "待处理", tied to the rental that covers it (if any) as
    // found inside the same transaction. The new row's ID.
    Result<qint64> add(const Actor& actor, const Violation& violation, const QDateTime& now);

    // Sets violation `id`'s 处理状态 to `state`, one of states().
    Result<> setState(const Actor& actor, qint64 id, const QString& state);

private:
    Database& m_db;
};
