#pragma once

#include <QStringList>

#include "rental/RentalFee.h"
#include "rental/Settlement.h"
#include "util/Result.h"

class Database;

// What the return of a car is priced from: the actual period, the deposit paid at pick-up and
// the charges typed at the return.
struct ReturnInput {
    FeeInput period;  // from the pick-up to the actual return
    Money depositCollected;
    ReturnCharges charges;
};

struct ReturnQuote {
    bool ok = false;
    Failure failure;  // the clerk's message when !ok
    FeeResult fee;
    Settlement settlement;
    // The explanation: the fee's lines, then the settlement's (the fee's alone when the
    // overtime price is missing).
    QStringList lines;
};

// Prices the actual period with the car's and the customer's values as stored now, adds the
// overtime and the extras and settles against the deposit collected.
class ReturnPricing {
public:
    explicit ReturnPricing(Database& db) : m_db(db) {}
    ReturnQuote quote(const ReturnInput& input);

private:
    Database& m_db;
};
