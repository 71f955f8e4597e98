#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <vector>

class Database;

// Fills an empty car-rental database with shop data of a realistic shape: Chinese names, plates
// like 京A12345, identity numbers with their check digit, contracts spread over eight years in
// the order they were signed. The same seed and sizes give the same rows on every machine.
//
// A car holds at most one open contract (the schema enforces it), so the open contracts are
// about 5 % of all contracts but never more than 60 % of the cars; they are the most recent ones.
class DataGenerator {
public:
    struct Sizes {
        int cars = 1000;
        int customers = 250000;
        int memberTypes = 6;
        int contracts = 1000000;
        // Given names of one or two characters from a pool, as a shop with years of customers
        // sees them (customer names mostly distinct); false: a few dozen common given names.
        bool wideNames = true;
    };

    DataGenerator(Sizes sizes, std::uint64_t seed);

    bool fill(Database& db);
    const QString& lastError() const { return m_error; }

    int openContracts() const;
    // Called after each table with a line for the console.
    void setProgress(std::function<void(const QString&)> progress) {
        m_progress = std::move(progress);
    }

private:
    struct Car {
        QString plate;
        double deposit, daily, weekend, weekly, monthly, overtime;
    };
    struct Customer {
        QString display;
        double discount;
    };

    bool insertRows(Database& db, const QString& table, const QStringList& columns,
                    const std::function<void(int row, QVariantList& out)>& rowValues, int count);
    bool fillMemberTypes(Database& db);
    bool fillCars(Database& db);
    bool fillCustomers(Database& db);
    bool fillContracts(Database& db);
    bool fillAdministrators(Database& db);

    Sizes m_sizes;
    std::uint64_t m_seed;
    QString m_error;
    std::function<void(const QString&)> m_progress;

    std::vector<QString> m_memberNames;
    std::vector<double> m_memberDiscounts;
    std::vector<Car> m_cars;
    std::vector<int> m_openCars;  // cars that are out, in the order their contracts were signed
    std::vector<Customer> m_customers;
};
