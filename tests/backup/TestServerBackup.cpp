#include <QTest>

#include "backup/ServerBackup.h"

class TestServerBackup : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
};

void TestServerBackup::commands_data() {
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("restore");
    QTest::newRow("PostgreSQL")
        << int(ConnectionSettings::Backend::Postgres) << QString()
        << R"(pg_dump -h "db.shop" -p 5433 -U "clerk" -F c -f "租车.dump" "租车")"
        << R"(pg_restore -h "db.shop" -p 5433 -U "clerk" --clean -d "租车" "租车.dump")";
    QTest::newRow("PostgreSQL through ODBC")
        << int(ConnectionSettings::Backend::Odbc) << QStringLiteral("PostgreSQL Unicode")
        << R"(pg_dump -h "db.shop" -p 5433 -U "clerk" -F c -f "租车.dump" "租车")"
        << R"(pg_restore -h "db.shop" -p 5433 -U "clerk" --clean -d "租车" "租车.dump")";
    QTest::newRow("SQL Server")
        << int(ConnectionSettings::Backend::Odbc) << QStringLiteral("ODBC Driver 18 for SQL Server")
        << R"(BACKUP DATABASE [租车] TO DISK = N'D:\备份\租车.bak' WITH INIT)"
        << R"(RESTORE DATABASE [租车] FROM DISK = N'D:\备份\租车.bak' WITH REPLACE)";
}

void TestServerBackup::commands() {
    QFETCH(int, backend);
    QFETCH(QString, driver);
    QFETCH(QString, backup);
    QFETCH(QString, restore);
    ConnectionSettings s;
    s.backend = ConnectionSettings::Backend(backend);
    s.server = QStringLiteral("db.shop,5433");
    s.user = QStringLiteral("clerk");
    s.database = QStringLiteral("租车");
    s.odbcDriver = driver;
    const ServerBackupCommands c = serverBackupCommands(s);
    QCOMPARE(c.backup, backup);
    QCOMPARE(c.restore, restore);
    QVERIFY(serverBackupNote(s).contains(backup));
}

QTEST_GUILESS_MAIN(TestServerBackup)
#include "TestServerBackup.moc"
