#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "audit/Actor.h"
#include "rental/Money.h"
#include "util/Result.h"

class Database;
struct ConnectionSettings;
struct RentalContract;
class TestDatabase;

namespace testsupport {

// The administrators the tests' writes are made by.
inline const Actor kManager{QStringLiteral("admin"), Role::Manager};
inline const Actor kClerk{QStringLiteral("clerk"), Role::Clerk};

// An amount as a test writes it: yuan(720), yuan(12.5).
inline Money yuan(double amount) {
    return Money::fromNumber(amount);
}

// Call from initTestCase(): cheap password hashes, a private program directory for
// UserDefault.ini, and an exit recorded instead of performed. Window tests call
// initGuiEnvironment() instead, which also answers every dialog through the seam.
void initEnvironment();

QString programDir();

struct ProcessRecord {
    int exits = 0;
    int lastExitCode = -1;
};
ProcessRecord& processRecord();

// A setting of the test run: the environment's value, else the line NAME=value of the file
// CARRENTAL_TEST_SERVER_FILE names (where the test server's fixture writes how to reach it).
QString testSetting(const char* name);

// Every row of the tables (each with the column it is ordered by) as "table|cell|cell…", for
// comparing a database before and after an upgrade; a table that cannot be read gives one line
// with the reason.
QStringList tableRows(Database& db, const QList<std::pair<QString, QString>>& tablesByKey);

// Takes away what the upgrade step of the car's papers and services added (its table and
// columns), for a database that stands as the version before it left it; the version row is the
// caller's. The first failure's text, empty when all went.
QString removePapersStep(Database& db);

// Makes the suite's legacy shop database the current one: on SQLite a new file `sqliteFile` in
// place of `test`'s, on a server `test`'s own database emptied and filled, its names resolved.
Result<> loadLegacyShop(TestDatabase& test, const QString& sqliteFile);

// The suite's own legacy shop database for `dialect` ("sqlite", "postgresql"), as a script.
QString legacyFixture(const QString& dialect);

// Runs `work` on `desks` threads, each with its own connection: every desk connects first, then
// all start together, so that their races really happen. Returns the connections' failures.
QStringList runDesksTogether(const ConnectionSettings& settings, int desks,
                             const std::function<void(Database& db, int desk)>& work);

// `contract` with the fee and the deposit the rental editor would put in from the values stored
// now (the deposit raised to the cover amount), for tests about anything but the price.
RentalContract pricedAsTheEditor(Database& db, RentalContract contract);

}  // namespace testsupport
