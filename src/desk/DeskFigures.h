#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "rental/Money.h"
#include "rental/StoredAmount.h"

// What the home screen "今日业务" shows, as of one moment.
struct DeskCarCounts {
    int available = 0;  // 正常
    int inUse = 0;      // 使用中
    int repair = 0;     // 维修
};

// An open contract on one of the home screen's lists.
struct DeskContract {
    qint64 id = 0;
    QString contractNo;
    QString plate;
    QString carName;
    QString customer;  // the customer's name, or the contract's customer text without a match
    QString phone;
    QDateTime plannedReturn;
    bool overdue = false;
    qint64 hoursLate = 0;  // 0 unless overdue
    // The overtime charge due if the car came back now; none when the car has no 超时费用.
    std::optional<Money> overtime;
};

struct DeskDay {
    QDate day;
    int rentals = 0;  // contracts whose 租车时间 falls on the day
    Money revenue;    // 实际租车费用 of the contracts returned on the day
};

struct DeskFigures {
    QDateTime now;
    DeskCarCounts cars;
    Money deposit;                 // 实收押金费用 of every open contract
    QList<DeskContract> dueToday;  // planned back today, in time order; late ones are marked
    QList<DeskContract> overdue;   // planned back before now, longest late first
    QList<DeskDay> days;           // the last days up to today, oldest first, one per day
};

namespace desk {

// Every hour begun after the planned return counts as a whole one, as at the counter: a car one
// minute late owes one hour. 0 when the car is not late (due at or after `now`).
qint64 hoursLate(const QDateTime& plannedReturn, const QDateTime& now);

// hours × the car's hourly rate as stored, rounded once; no member discount applies to overtime,
// as at the return.
Money overtimeCharge(qint64 hours, StoredAmount hourlyRate);

}  // namespace desk
