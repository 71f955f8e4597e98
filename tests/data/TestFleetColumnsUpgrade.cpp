// A shop's database at version 5, with its rows: the step that adds the car's papers, the
// service records, the driver's licence and the second driver keeps every cell as it was, starts
// the new columns empty, and a second start finds nothing to do.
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

// The version the shop's database stands at before the step.
constexpr int kBefore = 5;

QStringList rowsOf(Database& db) {
    return testsupport::tableRows(db, {{schema::kCars, schema::kId},
                                       {schema::kCustomers, schema::kId},
                                       {schema::kContracts, schema::kId}});
}

}  // namespace

class TestFleetColumnsUpgrade : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_test;
    QTemporaryDir m_dir;

    Database& db() { return CurrentDb(); }

    void loadVersionBefore() {
        m_test = std::make_unique<TestDatabase>();
        QVERIFY_RESULT(
            testsupport::loadLegacyShop(*m_test, m_dir.filePath(QStringLiteral("before.sqlite"))));
        const Result<SchemaStatus> status = prepareSchema(db(), {}, kBefore);
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, kBefore);
    }

private slots:
    void initTestCase() { passwords::useMinimalCostForTests(true); }
    void cleanup() { m_test.reset(); }

    void everyOldCellStaysAndASecondStartDoesNothing() {
        loadVersionBefore();
        if (QTest::currentTestFailed()) return;
        // Rows with every kind of cell the steps so far gave them, beside the fixture's own.
        QVERIFY_RESULT(
            db().ExeSql(QStringLiteral("update {%1} set {维修结束日期} = ? where {车牌号码} = ?")
                            .arg(schema::kCars),
                        {QStringLiteral("2024-06-30"), QStringLiteral("京A10001")}));
        QVERIFY_RESULT(db().ExeSql(
            QStringLiteral("insert into {%1} ({合同编号}, {车牌ID}, {客户ID}, {租赁模式}, "
                           "{租车时间}, {合同状态}, {租车费用}, {备注}, {出车里程}) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(schema::kContracts),
            {QStringLiteral("2024060710000099"), QStringLiteral("京A12345"),
             QStringLiteral("王五 110101198001011111"), QStringLiteral("日租"),
             QDateTime(QDate(2024, 6, 7), QTime(9, 30)), QStringLiteral("出租"), 719.99,
             QStringLiteral("O'Brien; \"快\""), 12345}));
        const QStringList before = rowsOf(db());
        QVERIFY(before.size() > 3);

        QStringList progress;
        const Result<SchemaStatus> status =
            prepareSchema(db(), [&](const QString& line) { progress << line; });
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, schema::kSchemaVersion);
        QVERIFY(!progress.isEmpty());

        const QStringList after = rowsOf(db());
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            // The old cells unchanged, then only empty new ones.
            QVERIFY2(after.at(i).startsWith(before.at(i) + QLatin1Char('|')),
                     qPrintable(after.at(i)));
            const QString added = after.at(i).mid(before.at(i).size());
            QVERIFY2(added.count(QLatin1Char('|')) == added.size(), qPrintable(added));
        }
        QCOMPARE(
            db().GetFirstValue(QStringLiteral("select count(*) from {%1}").arg(schema::kServices))
                .text(),
            QStringLiteral("0"));

        // The program's statements reach every new name.
        QVERIFY_RESULT(
            db().OpenRecordset(QStringLiteral("select {%2}, {%3}, {%4}, {%5}, {%6}, {%7} from {%1}")
                                   .arg(schema::kCars, schema::kCompulsoryInsuranceEnd,
                                        schema::kCommercialInsuranceEnd, schema::kInspectionEnd,
                                        schema::kServiceIntervalKm, schema::kServiceIntervalMonths,
                                        schema::kCarLicenceClass)));
        QVERIFY_RESULT(db().OpenRecordset(QStringLiteral("select {%2}, {%3}, {%4} from {%1}")
                                              .arg(schema::kCustomers, schema::kLicenceNumber,
                                                   schema::kLicenceClass, schema::kLicenceEnd)));
        QVERIFY_RESULT(db().OpenRecordset(QStringLiteral("select {%2} from {%1}")
                                              .arg(schema::kContracts, schema::kSecondDriver)));

        progress.clear();
        const Result<SchemaStatus> again =
            prepareSchema(db(), [&](const QString& line) { progress << line; });
        QVERIFY_RESULT(again);
        QCOMPARE(again->version, schema::kSchemaVersion);
        QCOMPARE(progress, QStringList());
        QCOMPARE(rowsOf(db()), after);
    }

    // The database itself keeps the new cells in their form, for tools that bypass the program.
    void cellsOutOfFormAreRefused_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("stored");
        const QString cars = schema::kCars;
        QTest::newRow("paper date")
            << cars << schema::kInspectionEnd << QVariant(QStringLiteral("2027-02-28")) << true;
        QTest::newRow("empty paper date")
            << cars << schema::kCompulsoryInsuranceEnd << QVariant(QString()) << true;
        QTest::newRow("paper date in another form")
            << cars << schema::kCommercialInsuranceEnd << QVariant(QStringLiteral("2027/02/28"))
            << false;
        QTest::newRow("manual class")
            << cars << schema::kCarLicenceClass << QVariant(QStringLiteral("C1")) << true;
        QTest::newRow("unknown car class")
            << cars << schema::kCarLicenceClass << QVariant(QStringLiteral("B2")) << false;
        QTest::newRow("zero km interval")
            << cars << schema::kServiceIntervalKm << QVariant(0) << false;
        QTest::newRow("licence end in another form")
            << QString(schema::kCustomers) << schema::kLicenceEnd
            << QVariant(QStringLiteral("28.02.2027")) << false;
    }
    void cellsOutOfFormAreRefused() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, stored);
        loadVersionBefore();
        if (QTest::currentTestFailed()) return;
        QVERIFY_RESULT(prepareSchema(db()));
        const Result<> written =
            db().ExeSql(QStringLiteral("update {%1} set {%2} = ?").arg(table, column), {value});
        QCOMPARE(written.ok(), stored);
    }

    // A database that says it is past the step without what the step adds is not worked on.
    void aDatabasePastTheStepNeedsItsObjects_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("missing");
        QTest::newRow("no service table")
            << QStringLiteral("drop table {保养记录}") << QStringLiteral("表 保养记录");
        QTest::newRow("no inspection day")
            << QStringLiteral("alter table {车辆信息} drop column {年检到期日}")
            << QStringLiteral("表 车辆信息 的列 年检到期日");
        QTest::newRow("no second driver")
            << QStringLiteral("alter table {汽车租赁信息} drop column {第二驾驶人ID}")
            << QStringLiteral("表 汽车租赁信息 的列 第二驾驶人ID");
    }
    void aDatabasePastTheStepNeedsItsObjects() {
        QFETCH(QString, statement);
        QFETCH(QString, missing);
        m_test = std::make_unique<TestDatabase>();
        QVERIFY_RESULT(db().ExeSql(statement));
        const Result<SchemaReport> report = inspectSchema(db());
        QVERIFY_RESULT(report);
        QCOMPARE(report->missing, QStringList{missing});
    }

    void serviceRecordsKeepTheirForm() {
        loadVersionBefore();
        if (QTest::currentTestFailed()) return;
        QVERIFY_RESULT(prepareSchema(db()));
        const QString insert =
            QStringLiteral("insert into {%1} ({车牌ID}, {%2}, {%3}, {%4}) values (?, ?, ?, ?)")
                .arg(schema::kServices, schema::kServiceDate, schema::kServiceOdometer,
                     schema::kServiceCost);
        QVERIFY_RESULT(db().ExeSql(
            insert, {QStringLiteral("京A10001"), QStringLiteral("2027-01-04"), 15000, 380.5}));
        QVERIFY(!db().ExeSql(insert,
                             {QStringLiteral("京A10001"), QStringLiteral("2027-1-4"), 15000, 380.5})
                     .ok());
        QVERIFY(!db().ExeSql(insert,
                             {QStringLiteral("京A10001"), QStringLiteral("2027-01-04"), -1, 380.5})
                     .ok());
    }
};

QTEST_GUILESS_MAIN(TestFleetColumnsUpgrade)
#include "TestFleetColumnsUpgrade.moc"
