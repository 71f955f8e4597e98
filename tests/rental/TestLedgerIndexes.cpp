// The lookups of the money after the return stay on indexes: a new database has the index of a
// row's trail, an older one gains it by its step with every row kept, and no statement of a
// violation's rental, a day's close or the clerks' revenue reads a large table whole.
#include <QtTest>

#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "rental/DailyClose.h"
#include "rental/RentalFixture.h"
#include "rental/Violations.h"
#include "reports/ReportSql.h"
#include "reports/RevenueReport.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

const QString kTrailIndex = QStringLiteral("ix_操作日志_数据表_记录ID");
// The step that adds it; later steps run after it.
constexpr int kTrailStep = 9;

bool hasIndex(TestDatabase& db, const QString& name) {
    const QString statement =
        db.isServer() ? QStringLiteral("select count(*) from pg_indexes where indexname = ?")
                      : QStringLiteral(
                            "select count(*) from sqlite_master where type = 'index' and name = ?");
    return db.scalar(statement, {name}).toInt() == 1;
}

QStringList rowsOf(Database& db) {
    return testsupport::tableRows(db, {{schema::kAuditLog, schema::kId},
                                       {schema::kLedger, schema::kId},
                                       {schema::kContracts, schema::kId}});
}

}  // namespace

class TestLedgerIndexes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    void aNewDatabaseHasTheTrailIndex() {
        TestDatabase db;
        QVERIFY(hasIndex(db, kTrailIndex));
    }

    // A database of the version before: its trail and ledger as they were, the index added, and
    // a second start finds nothing to do.
    void theStepAddsItAndKeepsTheRows() {
        RentalFixture shop;
        Database& db = shop.db->db();
        QVERIFY(shop.rentOut() > 0);
        QVERIFY(shop.db->exec(QStringLiteral("drop index {%1}").arg(kTrailIndex)));
        QVERIFY(shop.db->exec(QStringLiteral("update {数据库版本} set {版本} = ?"),
                              {kTrailStep - 1}));
        const QStringList before = rowsOf(db);
        QVERIFY(before.size() >= 3);

        QStringList progress;
        const Result<SchemaStatus> status =
            prepareSchema(db, [&](const QString& line) { progress << line; });
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, schema::kSchemaVersion);
        QCOMPARE(progress.size(), schema::kSchemaVersion - kTrailStep + 1);  // a line a step
        QVERIFY(hasIndex(*shop.db, kTrailIndex));
        QCOMPARE(rowsOf(db), before);

        progress.clear();
        QVERIFY_RESULT(prepareSchema(db, [&](const QString& line) { progress << line; }));
        QCOMPARE(progress, QStringList());
        QCOMPARE(rowsOf(db), before);
    }

    // The plan text checked is SQLite's; the server's planner reads a table of a few rows whole
    // whatever its indexes, so there speed is measured in bench/ only.
    void noStatementReadsALargeTableWhole_data() {
        QTest::addColumn<QString>("statement");
        QTest::newRow("violation's rental") << QStringLiteral("rental");
        QTest::newRow("day's close") << QStringLiteral("close");
        QTest::newRow("one clerk's close") << QStringLiteral("clerk");
        QTest::newRow("revenue by clerk") << QStringLiteral("revenue");
    }
    void noStatementReadsALargeTableWhole() {
        QFETCH(QString, statement);
        TestDatabase test;
        if (test.isServer()) QSKIP("the plan text checked here is SQLite's");
        Database& db = test.db();
        const QDate day(2024, 6, 12);
        QList<std::pair<QString, QVariantList>> sent;
        if (statement == QLatin1String("rental")) {
            const ViolationService::Statement s = ViolationService(db).findRentalStatement(
                RentalFixture::kPlate, QDateTime(day, QTime(9, 30)));
            sent << std::pair{s.sql, s.values};
        } else if (statement == QLatin1String("revenue")) {
            const ReportSql q = RevenueReport::statement(db, {day.addDays(-30), day},
                                                         RevenueReport::Grouping::Clerk);
            sent << std::pair{q.sql(), q.values()};
        } else {
            const QString clerk =
                statement == QLatin1String("clerk") ? QStringLiteral("张丽") : QString();
            for (const DailyCloseStatement& s : dailyCloseStatements(day, clerk))
                sent << std::pair{s.sql, s.values};
        }
        for (const auto& [sql, values] : sent) {
            const Result<Recordset> plan =
                db.OpenRecordset(QStringLiteral("explain query plan ") + sql, values);
            QVERIFY_RESULT(plan);
            // A co-routine's scan reads only the rows its own steps, checked here too, yield.
            QStringList scanned{QStringLiteral("SCAN CONSTANT ROW")};
            for (int r = 0; r < plan->recordCount(); ++r) {
                const QString step = plan->value(r, plan->fieldCount() - 1).toString();
                if (step.startsWith(QLatin1String("CO-ROUTINE ")))
                    scanned << QStringLiteral("SCAN ") + step.mid(11);
                // A search on no index reads every row as well; a view built whole is a scan of
                // its own.
                const bool whole =
                    (step.startsWith(QLatin1String("SCAN ")) && !scanned.contains(step)) ||
                    (step.startsWith(QLatin1String("SEARCH ")) &&
                     !step.contains(QLatin1String(" USING "))) ||
                    step.startsWith(QLatin1String("MATERIALIZE"));
                QVERIFY2(!whole, qPrintable(sql + QStringLiteral(": ") + step));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLedgerIndexes)
#include "TestLedgerIndexes.moc"
