#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "rental/HandOver.h"
#include "rental/Money.h"

// One row of 汽车租赁信息 as the rental windows hold it. Amounts are read to the cent, rounded
// once; those that are NULL in the database are nothing here, as is an invalid date-time.
struct RentalContract {
    QString contractNo;                     // 合同编号
    QString plate;                          // 车牌ID
    QString customer;                       // 客户ID: the customer's display text
    QString secondDriver;                   // 第二驾驶人ID: another customer's, or empty
    QString mode;                           // 租赁模式
    QDateTime pickUp;                       // 租车时间
    QDateTime plannedReturn;                // 还车时间
    QString documents;                      // 证件是否齐全
    std::optional<Money> fee;               // 租车费用
    QString status;                         // 合同状态
    QDateTime actualReturn;                 // 归还日期
    std::optional<Money> fuel;              // 加油费
    std::optional<Money> fine;              // 罚单
    std::optional<Money> repair;            // 维修费用
    std::optional<double> overtimeHours;    // 超时时间
    std::optional<Money> other;             // 其它费用
    QString remark;                         // 备注
    std::optional<Money> depositCollected;  // 实收押金费用
    std::optional<Money> actualCharge;      // 实际租车费用
    HandOver out;                           // 出车里程, 出车油量, 出车车况
    HandOver back;                          // 还车里程, 还车油量, 还车车况
    QString paymentMethod;  // how the deposit was paid; the ledger's, no column of the contract
};

// What the return window writes when the car comes back. The deposit collected is not part of
// it: it stays as stored at pick-up.
struct ReturnRecord {
    QDateTime pickUp;  // as the clerk leaves it: a correction made at the return is stored
    // The pick-up the window loaded, when other than pickUp. A stored one that differs is another
    // desk's change: the return is priced against it and never overwrites it.
    std::optional<QDateTime> loadedPickUp;
    QDateTime plannedReturn;
    QDateTime actualReturn;
    Money fuel;
    Money fine;
    Money repair;
    double overtimeHours = 0;
    Money other;
    QString remark;
    Money actualCharge;
    HandOver back;
    QString paymentMethod;   // how the top-up or refund moves
    Money violationDeposit;  // asked to keep back of the refund (the setting)
    int holdDays = 30;       // after the return the kept amount falls due
};

// What a return kept back of the refund for violations; nothing kept when amount is 0.
struct ReturnHold {
    Money amount;
    QDate due;
};
