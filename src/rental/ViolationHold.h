#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

#include "audit/Actor.h"
#include "rental/Money.h"
#include "util/Result.h"

class Database;

// The violation deposit (违章押金): part of a return's refund kept back for the fines that reach
// the shop weeks later, and released when it falls due.

// The settings that ask for it: `ViolationDeposit` (an amount; 0 or no entry: none is held) and
// `ViolationHoldDays` (days after the return it falls due; no entry: 30).
struct HoldSetting {
    static inline const QString kAmountKey = QStringLiteral("ViolationDeposit");
    static inline const QString kDaysKey = QStringLiteral("ViolationHoldDays");
    static constexpr int kDefaultDays = 30;

    Money amount;
    int days = kDefaultDays;

    // As the settings file has them; a value that is no amount or no count of days is an error
    // naming the file and the key.
    static Result<HoldSetting> read();
};

// What is kept back of `refund`: the setting, never more than the refund, nothing when the
// customer gets nothing back.
Money holdFor(Money refund, Money setting);
// The day a hold kept at `returned` falls due.
QDate holdDueDate(const QDateTime& returned, int days);

// The line the return window and the receipt show for a hold: "违章押金(留存):500.00 元,
// 2024-07-05 到期".
QString holdLine(Money amount, const QDate& due);

struct Hold {
    qint64 contractId = -1;
    QString contractNo;
    QString customer;
    Money amount;
    QDateTime kept;
    QDate due;
    QString state;  // "留存" or "已退还"
    // Once released: when, and the fines its release took off the hold.
    QDateTime released;
    Money finesTaken;
};

// What a release settled: the hold back to the customer less the fines charged to the contract.
struct HoldRelease {
    Money held;
    Money fines;
    QDateTime at;
    Money refunded() const { return held > fines ? held - fines : Money(); }
    Money owed() const { return fines > held ? fines - held : Money(); }
};

class HoldService {
    Q_DISABLE_COPY(HoldService)

public:
    enum class Outcome {
        Done,
        AlreadyReleased,
        NotFound,
        NoMethod,
        UnreadableFine,
        NotPermitted,
        Busy,
        DatabaseError
    };
    struct Status {
        Outcome outcome = Outcome::Done;
        Failure failure;
        explicit operator bool() const { return outcome == Outcome::Done; }
    };
    static inline const QString kAlreadyReleasedMessage =
        QStringLiteral("该违章押金已经退还,不能重复操作!");
    static inline const QString kNotFoundMessage = QStringLiteral("该合同没有留存的违章押金。");
    // %1 the violation's time, %2 its place, %3 the stored fine as it stands.
    static inline const QString kUnreadableFineMessage = QStringLiteral(
        "违章记录(%1,%2)的罚款金额“%3”不是有效的金额,无法结算违章押金。请先改正这条记录的罚款"
        "金额。");

    explicit HoldService(Database& db) : m_db(db) {}

    // Inside the open transaction of a return: keeps `amount` of contract `contractId` from `at`
    // until `due`, with its trail row.
    static Result<> keep(Database& db, const Actor& actor, qint64 contractId, Money amount,
                         const QDateTime& at, const QDate& due);

    // The holds still kept that fall due on `day` or earlier, the oldest first.
    Result<QList<Hold>> dueBy(const QDate& day);
    // Every hold still kept, those falling due first.
    Result<QList<Hold>> kept();
    // The hold of a contract, kept or released; nothing when it has none.
    Result<std::optional<Hold>> holdOf(qint64 contractId);
    // The same by the contract's number (合同编号), as the papers name it.
    Result<std::optional<Hold>> holdOfNumber(const QString& contractNo);
    // The fines charged to a contract: its violations the customer has not dealt with
    // themselves ("待处理" and "本店处理"). A fine that is no amount fails, naming its violation.
    Result<Money> finesOf(qint64 contractId);

    // Releases the hold of contract `contractId` at `at`: the fines charged to it are taken off,
    // the rest goes back by `method` (or the shortfall is owed). Two desks releasing one hold
    // release it once: the second gets AlreadyReleased and nothing is written. A fine charged to
    // it that is no amount gets UnreadableFine, and nothing is written either.
    Status release(const Actor& actor, qint64 contractId, const QString& method,
                   const QDateTime& at, HoldRelease* out = nullptr);

private:
    struct Fines {
        Money total;
        QString unreadable;  // why a fine could not be counted; empty when all could
    };
    Result<Fines> chargedFines(qint64 contractId);
    Result<QList<Hold>> keptHolds(const QString& where, const QVariantList& values);
    Result<std::optional<Hold>> firstHold(const QString& where, const QVariant& key);

    Database& m_db;
};
