#include "rental/Settlement.h"

Settlement settleReturn(Money discountedFee, Money deposit, StoredAmount overtimePrice,
                        const ReturnCharges& charges) {
    Settlement s;
    s.deposit = deposit;
    s.overtimeCharge = overtimePrice.times(charges.overtimeHours);
    s.extras = charges.other + charges.repair + charges.fine + charges.fuel;
    s.actualCharge = (s.extras + discountedFee) + s.overtimeCharge;
    s.overtimeLine = QStringLiteral(" 超时费用每小时为 ") + overtimePrice.text() +
                     QStringLiteral(" 合计 :") + s.overtimeCharge.text();
    s.actualChargeLine = QStringLiteral("实际租车费用 ") + s.actualCharge.text();

    const Money difference = deposit - s.actualCharge;
    if (difference > Money()) {
        s.kind = Settlement::Kind::Change;
        s.amount = difference;
        s.settlementLine = QStringLiteral(" 计算押金费用  应该: 找零 ") + s.amount.text();
    } else if (difference < Money()) {
        s.kind = Settlement::Kind::TopUp;
        s.amount = -difference;
        s.settlementLine = QStringLiteral(" 计算押金费用  应该: 补齐差价 ") + s.amount.text();
    } else {
        s.kind = Settlement::Kind::Even;
        s.settlementLine = QStringLiteral(" 计算押金费用  和实际租金相等! ");
    }
    return s;
}
