#pragma once

#include <QString>
#include <QStringList>

#include "rental/Money.h"
#include "rental/StoredAmount.h"

// What a returned car costs on top of the rent of the actual period, and how that is settled
// against the deposit the customer paid at pick-up.

struct ReturnCharges {
    Money fuel;
    Money fine;
    Money repair;
    double overtimeHours = 0;
    Money other;
};

struct Settlement {
    enum class Kind { Change, TopUp, Even };

    Money overtimeCharge;  // hours times the hourly price as stored, rounded once
    Money extras;
    Money actualCharge;
    Money deposit;
    Kind kind = Kind::Even;
    Money amount;  // change handed back or top-up owed; 0 when even

    QString overtimeLine;
    QString actualChargeLine;
    QString settlementLine;
    QStringList lines() const { return {overtimeLine, actualChargeLine, settlementLine}; }
};

// `deposit` is the deposit actually collected at pick-up.
Settlement settleReturn(Money discountedFee, Money deposit, StoredAmount overtimePrice,
                        const ReturnCharges& charges);
