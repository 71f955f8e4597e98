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
//
// Behind the contracts come the rows the program writes with them: the ledger's payments of each
// rent-out, return and violation deposit (held from 2021 on, released when due), the trail's row
// of each, and traffic violations of some rentals and of the shop's own use, by five clerks.
class DataGenerator {
public:
    // Raised whenever generated data gains rows, so that data generated before is not taken for
    // the new: it is part of every generated file's and server database's name.
    static constexpr int kDataVersion = 2;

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
    // What the rows written with a contract need of it, in the order the contracts were signed.
    struct Contract {
        std::int64_t pickUp;
        std::int64_t back;             // -1 while it is open
        std::int64_t deposit, charge;  // cents
        int car;
    };

    bool insertRows(Database& db, const QString& table, const QStringList& columns,
                    const std::function<void(int row, QVariantList& out)>& rowValues, int count);
    bool fillMemberTypes(Database& db);
    bool fillCars(Database& db);
    bool fillCustomers(Database& db);
    bool fillContracts(Database& db);
    bool fillAdministrators(Database& db);
    bool fillLedger(Database& db);
    // The generated rows' first ID in `table`, checking that its `count` rows are numbered on.
    bool firstId(Database& db, const QString& table, int count, qint64* first);

    Sizes m_sizes;
    std::uint64_t m_seed;
    QString m_error;
    std::function<void(const QString&)> m_progress;

    std::vector<QString> m_memberNames;
    std::vector<double> m_memberDiscounts;
    std::vector<Car> m_cars;
    std::vector<int> m_openCars;  // cars that are out, in the order their contracts were signed
    std::vector<Customer> m_customers;
    std::vector<Contract> m_contracts;
};
