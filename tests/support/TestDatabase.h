#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <memory>

#include "data/ConnectionSettings.h"
#include "util/Result.h"

class Database;

// A fresh, empty database with the program's schema, installed as CurrentDb() for the test's
// lifetime. The backend comes from CARRENTAL_TEST_BACKEND (sqlite, psql or odbc).
//
// On PostgreSQL (psql: QPSQL, odbc: QODBC with psqlODBC) each test process gets a database of its
// own on the server that scripts/run-tests.sh starts (CARRENTAL_TEST_PG* variables), dropped when
// the process ends; each TestDatabase empties it and loads schema/postgresql.sql again. A backend
// that cannot be reached ends the test with a fatal error: it is never skipped.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    static QString backendName();
    bool isServer() const { return m_settings.isServer(); }
    // The server's name for this process's database (empty on SQLite).
    const QString& serverDatabaseName() const { return m_serverDatabase; }
    // A QPSQL connection to the server's maintenance database, for what a test does behind the
    // program's back (ending its sessions, refusing new ones). Null on SQLite.
    std::unique_ptr<Database> openServerAdminConnection() const;

    Database& db();
    const ConnectionSettings& settings() const { return m_settings; }
    // A second, independent connection to the same database (another desk).
    std::unique_ptr<Database> openSecondConnection() const;

    // Test-side writes; they fail the test through QVERIFY-style warnings on error.
    bool exec(const QString& statement, const QVariantList& values = {});
    // Why the latest of these test-side statements that failed did.
    const Failure& lastFailure() const { return m_lastFailure; }
    qint64 insert(const QString& table, const QVariantMap& columns);
    QVariant scalar(const QString& statement, const QVariantList& values = {});
    // Drops a table so that the next statement on it fails; on PostgreSQL the views that read it
    // go with it.
    bool dropTable(const QString& table);

    // Typical master data: a car, a member type, a customer; returns the new row's ID.
    qint64 addCar(const QString& plate, double deposit = 2000, double daily = 200,
                  double weekend = 300, double weekly = 1200, double monthly = 4500,
                  double overtime = 20, const QString& status = QStringLiteral("正常"));
    qint64 addMemberType(const QString& name, double rate);
    qint64 addCustomer(const QString& name, const QString& idCard, const QString& memberType);
    // The customer's display text as the customer view builds it.
    QString customerText(const QString& name, const QString& idCard) const;

private:
    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    QString m_serverDatabase;
    Failure m_lastFailure;
};
