#include "rental/HandOver.h"

#include "data/Settings.h"

namespace handover {

std::optional<Refusal> checkReadings(const HandOver& h) {
    if (h.odometerKm && *h.odometerKm < 0)
        return Refusal{Reading::Odometer, QStringLiteral("里程不能是负数!")};
    if (h.fuelEighths && (*h.fuelEighths < 0 || *h.fuelEighths > kFullTank))
        return Refusal{Reading::Fuel, QStringLiteral("油量必须在 0 到 8 格之间!")};
    return std::nullopt;
}

std::optional<Refusal> checkReturn(const HandOver& out, const HandOver& back) {
    if (auto refused = checkReadings(back)) return refused;
    if (out.odometerKm && back.odometerKm && *back.odometerKm < *out.odometerKm) {
        return Refusal{Reading::Odometer,
                       QStringLiteral("还车里程 %1 公里少于出车里程 %2 公里,请核对!")
                           .arg(*back.odometerKm)
                           .arg(*out.odometerKm)};
    }
    return std::nullopt;
}

std::optional<qint64> distanceKm(const HandOver& out, const HandOver& back) {
    if (!out.odometerKm || !back.odometerKm) return std::nullopt;
    return *back.odometerKm - *out.odometerKm;
}

std::optional<int> fuelUsedEighths(const HandOver& out, const HandOver& back) {
    if (!out.fuelEighths || !back.fuelEighths) return std::nullopt;
    return *out.fuelEighths - *back.fuelEighths;
}

Money suggestedFuelCharge(const HandOver& out, const HandOver& back, StoredAmount pricePerEighth) {
    const std::optional<int> used = fuelUsedEighths(out, back);
    if (!used || *used <= 0) return Money();
    const Money charge = (pricePerEighth * *used).rounded();
    return charge > Money() ? charge : Money();
}

StoredAmount fuelPricePerEighth() {
    const std::optional<StoredAmount> price =
        StoredAmount::parse(settings::ReadSetting(settings::kFuelPricePerEighth));
    if (!price || price->rounded() < Money()) return StoredAmount();
    return *price;
}

}  // namespace handover
