#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "rental/Money.h"
#include "rental/StoredAmount.h"

// The two papers the desk hands over, as plain values: what is printed and nothing else. Amounts
// are Money, rounded once when the paper is filled.

struct ShopInfo {
    QString name;
    QString address;
    QString phone;
};

struct CarInfo {
    QString plate;
    QString type;
    QString name;
    QString colour;
};

struct CustomerInfo {
    QString name;
    QString idCard;
    QString phone;
    QString memberType;
    // The driving licence, as the customer editor stores it.
    QString licenceNumber;
    QString licenceClass;
    QString licenceEnd;
};

// The car's condition as printed: "12000 公里", "6/8", the damage seen; "未记录" for a reading
// the contract does not hold.
struct ConditionInfo {
    QString odometer;
    QString fuel;
    QString damage;
};

// 出租合同: signed by the customer at pick-up.
struct ContractPaper {
    ShopInfo shop;
    QString contractNo;
    QDateTime printedAt;
    CustomerInfo customer;
    CustomerInfo secondDriver;  // empty name: the contract has none
    CarInfo car;
    QString mode;
    QDateTime pickUp;
    QDateTime plannedReturn;
    QStringList feeLines;  // the explanation as the editor shows it
    Money fee;
    Money deposit;
    ConditionInfo out;
    QString terms;
    QString clerk;
};

// 还车结算单: handed over when the car comes back.
struct ReceiptPaper {
    enum class Outcome { Change, TopUp, Even };

    ShopInfo shop;
    QString contractNo;
    QDateTime printedAt;
    CustomerInfo customer;
    CarInfo car;
    QString mode;
    QDateTime pickUp;
    QDateTime actualReturn;
    Money rent;  // the rent of the actual period, discount applied
    Money fuel;
    Money fine;
    Money repair;
    double overtimeHours = 0;
    StoredAmount overtimePrice;  // per hour, as the car stores it
    Money overtime;
    Money other;
    Money actualCharge;
    Money deposit;
    Outcome outcome = Outcome::Even;
    Money settlement;  // change handed back or top-up owed; 0 when even
    Money violationHold;  // kept back of the change for violations; 0 when none
    QDate holdDue;
    QString remark;
    ConditionInfo out;
    ConditionInfo back;
    QString distance;    // "480 公里"; "未记录" without both readings
    QString fuelChange;  // "少 2 格", "多 1 格", "相同"; "未记录" without both readings
    QString clerk;
};

// 违章押金退还单: handed over when the violation deposit kept at the return is released.
struct HoldReleasePaper {
    struct Fine {
        QDateTime at;
        QString place;
        QString act;
        Money amount;
    };

    ShopInfo shop;
    QString contractNo;
    QDateTime printedAt;
    CustomerInfo customer;
    QString plate;
    Money held;
    QDateTime kept;
    QDate due;
    QList<Fine> fines;  // the violations charged to the contract
    Money finesTaken;   // what the release took off the hold
    Money refunded;     // back to the customer; 0 when the fines took it all
    Money owed;         // the fines beyond the hold, still to come in; 0 when none
    QString method;
    QDateTime releasedAt;
    QString clerk;
};

// A report as printed: its title and period, the table as shown, the totals under it.
struct ReportPaper {
    ShopInfo shop;
    QString title;
    QString period;
    QDateTime printedAt;
    QStringList headers;
    QList<QStringList> rows;
    QStringList notes;
};
