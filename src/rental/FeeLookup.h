#pragma once

#include <QString>

#include "rental/RentalFee.h"
#include "util/Result.h"

class Database;

// Reads the values a rental is priced with, as the car's and the customer's rows hold them at
// this moment, and prices the rental with them.
class FeeLookup {
public:
    explicit FeeLookup(Database& db) : m_db(db) {}

    // The looked-up values, or the database's failure.
    Result<FeeValues> read(const FeeInput& input);
    // Reads and prices. A database failure comes back as Error::Database with the driver's text.
    FeeResult price(const FeeInput& input);
    // The car's overtime price per hour, as stored. Fails when the car or its price is missing
    // (a message naming it) or on a database failure (the driver's text).
    Result<StoredAmount> overtimePrice(const QString& plate);

private:
    Database& m_db;
};
