// A shop's database at the version before the hand-over columns, with its rows: the script that
// adds the columns keeps every row as it was, the new columns start empty, and the fuel level
// stays within a tank from then on, whoever writes.
#include <QTemporaryDir>
#include <QTest>

#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaCheck.h"
#include "data/SchemaUpgrade.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"
#include "util/PasswordHash.h"

namespace {

// The version whose database this script upgrades; the new columns are its step.
constexpr int kColumnsStep = 4;

// Every row of the tables that gain columns, as text, in key order.
QStringList rowsOf(Database& db) {
    return testsupport::tableRows(db, {{schema::kCars, schema::kId},
                                       {schema::kCustomers, schema::kId},
                                       {schema::kContracts, schema::kId}});
}

}  // namespace

class TestConditionColumnsUpgrade : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_test;
    QTemporaryDir m_dir;

    Database& db() { return CurrentDb(); }

    // The shop's own database, brought to the version before the new columns.
    void loadPreviousVersion() {
        m_test = std::make_unique<TestDatabase>();
        QVERIFY_RESULT(
            testsupport::loadLegacyShop(*m_test, m_dir.filePath(QStringLiteral("previous.sqlite"))));
        const Result<SchemaStatus> status = prepareSchema(db(), {}, kColumnsStep - 1);
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, kColumnsStep - 1);
    }

    // The program at connection: every step from there on.
    void upgradeAtConnection() {
        const Result<SchemaStatus> status = prepareSchema(db());
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, schema::kSchemaVersion);
    }

private slots:
    void initTestCase() { passwords::useMinimalCostForTests(true); }
    void cleanup() { m_test.reset(); }

    void everyRowStaysAsItWas() {
        loadPreviousVersion();
        // A contract with every field the desk writes, beside the fixture's own rows.
        QVERIFY_RESULT(db().ExeSql(
            QStringLiteral("insert into {%1} ({合同编号}, {车牌ID}, {客户ID}, {租赁模式}, "
                           "{租车时间}, {合同状态}, {租车费用}, {备注}) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(schema::kContracts),
            {QStringLiteral("2024060710000099"), QStringLiteral("京A12345"),
             QStringLiteral("王五 110101198001011111"), QStringLiteral("日租"),
             QDateTime(QDate(2024, 6, 7), QTime(9, 30)), QStringLiteral("出租"), 719.99,
             QStringLiteral("O'Brien; \"快\"")}));
        const QStringList before = rowsOf(db());
        QVERIFY(before.size() > 3);

        upgradeAtConnection();
        if (QTest::currentTestFailed()) return;

        const QStringList after = rowsOf(db());
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            // The old cells unchanged, then only empty new ones.
            QVERIFY2(after.at(i).startsWith(before.at(i) + QLatin1Char('|')),
                     qPrintable(after.at(i)));
            const QString added = after.at(i).mid(before.at(i).size());
            QVERIFY2(added.count(QLatin1Char('|')) == added.size(), qPrintable(added));
        }
        const Result<SchemaReport> report = inspectSchema(db());
        QVERIFY_RESULT(report);
        QVERIFY(report->missing.isEmpty());
    }

    // The database itself keeps the readings in range, for tools that bypass the program.
    void readingsOutOfRangeAreRefused_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("stored");
        QTest::newRow("full tank") << QStringLiteral("出车油量") << 8 << true;
        QTest::newRow("empty tank") << QStringLiteral("还车油量") << 0 << true;
        QTest::newRow("nine eighths") << QStringLiteral("还车油量") << 9 << false;
        QTest::newRow("below empty") << QStringLiteral("出车油量") << -1 << false;
        QTest::newRow("negative odometer") << QStringLiteral("还车里程") << -10 << false;
    }
    void readingsOutOfRangeAreRefused() {
        QFETCH(QString, column);
        QFETCH(int, value);
        QFETCH(bool, stored);
        loadPreviousVersion();
        upgradeAtConnection();
        if (QTest::currentTestFailed()) return;
        const Result<> inserted =
            db().ExeSql(QStringLiteral("insert into {%1} ({合同编号}, {%2}) values (?, ?)")
                            .arg(schema::kContracts, column),
                        {QStringLiteral("x"), value});
        QCOMPARE(inserted.ok(), stored);
    }
};

QTEST_GUILESS_MAIN(TestConditionColumnsUpgrade)
#include "TestConditionColumnsUpgrade.moc"
