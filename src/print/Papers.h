#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The two papers the desk hands over, as plain values: what is printed and nothing else. Amounts
// are whole cents, rounded once when the paper is filled.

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
};

// 出租合同: signed by the customer at pick-up.
struct ContractPaper {
    ShopInfo shop;
    QString contractNo;
    QDateTime printedAt;
    CustomerInfo customer;
    CarInfo car;
    QString mode;
    QDateTime pickUp;
    QDateTime plannedReturn;
    QStringList feeLines;  // the explanation as the editor shows it
    qint64 feeCents = 0;
    qint64 depositCents = 0;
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
    qint64 rentCents = 0;  // the rent of the actual period, discount applied
    qint64 fuelCents = 0;
    qint64 fineCents = 0;
    qint64 repairCents = 0;
    double overtimeHours = 0;
    qint64 overtimePriceCents = 0;
    qint64 overtimeCents = 0;
    qint64 otherCents = 0;
    qint64 actualChargeCents = 0;
    qint64 depositCents = 0;
    Outcome outcome = Outcome::Even;
    qint64 settlementCents = 0;  // change handed back or top-up owed; 0 when even
    QString remark;
    QString clerk;
};

// An amount to the cent, half away from zero.
qint64 centsOf(double amount);
// "1890.00", "-0.50".
QString centsText(qint64 cents);
