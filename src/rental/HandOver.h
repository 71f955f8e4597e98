#pragma once

#include <QString>
#include <optional>

#include "rental/Money.h"
#include "rental/StoredAmount.h"

// The car's condition as it leaves (出车…) or comes back (还车…): the odometer in km, the fuel
// in eighths of a tank, and the damage seen. A contract stored before these were recorded has
// neither reading.
struct HandOver {
    std::optional<qint64> odometerKm;
    std::optional<int> fuelEighths;
    QString damage;
};

namespace handover {

inline constexpr int kFullTank = 8;

// Which reading a refusal is about, so the window can put the focus on its box.
enum class Reading { Odometer, Fuel };

struct Refusal {
    Reading reading;
    QString message;
};

// A reading that may not be stored: a negative odometer or a fuel level outside 0–8.
std::optional<Refusal> checkReadings(const HandOver& h);
// The same for the return, and an odometer below the rent-out reading.
std::optional<Refusal> checkReturn(const HandOver& out, const HandOver& back);

// What the return window shows: km driven and eighths used (negative: more fuel than at
// rent-out). Nothing when a reading is missing.
std::optional<qint64> distanceKm(const HandOver& out, const HandOver& back);
std::optional<int> fuelUsedEighths(const HandOver& out, const HandOver& back);

// The fuel charge suggested for the eighths missing at return, rounded once; 0 without a price
// or when the tank is as full as at rent-out.
Money suggestedFuelCharge(const HandOver& out, const HandOver& back, StoredAmount pricePerEighth);

// The shop's price of an eighth (setting FuelPricePerEighth), decimals as written; 0 when unset,
// no number or below zero.
StoredAmount fuelPricePerEighth();

}  // namespace handover
