#include "rental/FeeLookup.h"

#include "data/Database.h"
#include "data/Schema.h"

namespace {

// A single value from the car table by plate; the column comes from code, never from input.
QString carValueStatement(const QString& column) {
    return QStringLiteral("select {%1} from {%2} where {车牌号码} = ?").arg(column, schema::kCars);
}

QString customerValueStatement(const QString& column) {
    return QStringLiteral("select {%1} from {%2} where {客户信息} = ?")
        .arg(column, schema::kCustomerView);
}

}  // namespace

Result<FeeValues> FeeLookup::read(const FeeInput& input) {
    std::optional<Failure> failure;
    // No row and NULL both mean the value is missing; a silent 0 would price wrongly.
    auto value = [&](const QString& statement, const QString& key) -> std::optional<FirstValue> {
        if (failure) return std::nullopt;
        FirstValue v = m_db.GetFirstValue(statement, {key});
        if (v.failed()) failure = v.failure();
        if (!v.hasValue()) return std::nullopt;
        return v;
    };
    auto amount = [&](const QString& column) -> std::optional<StoredAmount> {
        const std::optional<FirstValue> v = value(carValueStatement(column), input.plate);
        return v ? StoredAmount::fromStored(v->value()) : std::nullopt;
    };

    const RentalMode mode = rentalModeOf(input.mode);
    FeeValues values;
    values.carDeposit = amount(QStringLiteral("押金"));
    if (mode != RentalMode::Other) values.modeTariff = amount(tariffColumnOf(mode));
    if (mode == RentalMode::Daily) values.weekendTariff = amount(QStringLiteral("周末租金"));
    if (!failure) {
        const FirstValue type = m_db.GetFirstValue(
            customerValueStatement(QStringLiteral("会员类型")), {input.customer});
        if (type.failed())
            failure = type.failure();
        else if (!type.isNoRow())
            values.memberType = type.text();  // a customer without a member type: empty text
    }
    if (const std::optional<FirstValue> rate =
            value(customerValueStatement(QStringLiteral("打折率")), input.customer))
        values.discountRate = rate->number();
    if (failure) return *failure;
    return values;
}

FeeResult FeeLookup::price(const FeeInput& input) {
    // The period is checked before anything is read.
    if (calendarDayDifference(input.start.date(), input.end.date()) < 0)
        return calculateFee(input, FeeValues{});
    const Result<FeeValues> values = read(input);
    if (!values) {
        FeeResult r;
        r.error = FeeResult::Error::Database;
        r.failure = values.failure();
        return r;
    }
    return calculateFee(input, *values);
}

Result<StoredAmount> FeeLookup::overtimePrice(const QString& plate) {
    const FirstValue v = m_db.GetFirstValue(carValueStatement(QStringLiteral("超时费用")), {plate});
    if (v.failed()) return v.failure();
    const std::optional<StoredAmount> price =
        v.hasValue() ? StoredAmount::fromStored(v.value()) : std::nullopt;
    if (!price) return Failure{QStringLiteral("找不到车辆 %1 的超时费用!").arg(plate)};
    return *price;
}
