#include <QCoreApplication>
#include <QtTest>

#include "booking/BookingService.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaCheck.h"
#include "data/SchemaUpgrade.h"
#include "rental/RentalService.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

namespace {

const QString kExtension = QStringLiteral("btree_gist");
const QString kExclusion = schema::kBookingExclusion;

// The check the upgrade runs before the step that adds the bookings.
Result<StepPlan> planBookingTable(Database& db, const SchemaReport& report) {
    for (const UpgradeStep& step : upgradeSteps())
        if (step.version == 5 && step.plan) return step.plan(db, report);
    return Failure{QStringLiteral("no check before step 5")};
}

// Every row of the shop's tables, as text, in key order.
QStringList allRows(Database& db) {
    QStringList rows;
    for (const QString& table : {schema::kCars, schema::kMemberTypes, schema::kCustomers,
                                 schema::kContracts, schema::kAdmins}) {
        const Result<Recordset> rs =
            db.OpenRecordset(QStringLiteral("select * from {%1} order by {ID}").arg(table));
        if (!rs) {
            rows << table + QStringLiteral(": ") + rs.failure().text;
            continue;
        }
        for (int r = 0; r < rs->recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rs->fieldCount(); ++c) cells << rs->value(r, c).toString();
            rows << table + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

}  // namespace

class TestBookingSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void planFollowsWhatTheLoginMay();
    void previousVersionGetsBookingsKeepingEveryRow();
};

// Before the step that adds the bookings: on PostgreSQL the rule between open bookings is set up
// where it is missing and the login may create its extension; otherwise it is left out and the
// administrator is told. SQLite and SQL Server have no such rule.
void TestBookingSchema::planFollowsWhatTheLoginMay() {
    TestDatabase tdb;
    const Result<SchemaReport> report = inspectSchema(tdb.db());
    QVERIFY2(report, qPrintable(report.failure().text));
    Result<StepPlan> plan = planBookingTable(tdb.db(), *report);
    QVERIFY2(plan, qPrintable(plan.failure().text));
    if (!tdb.isServer()) {
        QVERIFY(plan->skip.isEmpty());
        QVERIFY(plan->notices.isEmpty());
        return;
    }
    // A new database has the rule already: the step leaves it as it is.
    QCOMPARE(plan->skip, QStringList{kExclusion});
    QVERIFY(plan->notices.isEmpty());

    // Without the extension, a login that may create it sets both up.
    QVERIFY(tdb.exec(QStringLiteral("drop extension btree_gist cascade")));
    QCOMPARE(tdb.scalar(QStringLiteral("select count(*) from pg_constraint where conname = ?"),
                        {kExclusion})
                 .toInt(),
             0);
    plan = planBookingTable(tdb.db(), *report);
    QVERIFY2(plan, qPrintable(plan.failure().text));
    QVERIFY(plan->skip.isEmpty());
    QVERIFY(plan->notices.isEmpty());

    // A clerk's login without the right to create anything in the database leaves both out.
    const QString role = QStringLiteral("booking_clerk_%1").arg(QCoreApplication::applicationPid());
    QVERIFY(tdb.exec(QStringLiteral("create role %1 login").arg(role)));
    ConnectionSettings clerk = tdb.settings();
    clerk.user = role;
    clerk.password.clear();
    {
        Database db(clerk);
        const Result<> opened = db.open();
        QVERIFY2(opened, qPrintable(opened.failure().text));
        plan = planBookingTable(db, *report);
    }
    QVERIFY(tdb.exec(QStringLiteral("drop role %1").arg(role)));
    QVERIFY2(plan, qPrintable(plan.failure().text));
    QCOMPARE(plan->skip, (QStringList{kExtension, kExclusion}));
    QCOMPARE(plan->notices.size(), 1);
    QVERIFY2(plan->notices.first().contains(kExtension) &&
                 plan->notices.first().contains(QStringLiteral("upgrade-5-postgresql.sql")),
             qPrintable(plan->notices.first()));
}

// A database of the version before bookings, with a shop's rows, is brought up at connection.
void TestBookingSchema::previousVersionGetsBookingsKeepingEveryRow() {
    TestDatabase tdb;
    const QString plate = QStringLiteral("京D10001");
    tdb.addCar(plate);
    tdb.addCar(QStringLiteral("京D10002"), 500);
    tdb.addMemberType(QStringLiteral("金卡"), 0.9);
    tdb.addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                    QStringLiteral("金卡"));
    RentalContract c;
    c.contractNo = QStringLiteral("2024060710000067");
    c.plate = plate;
    c.customer = tdb.customerText(QStringLiteral("张三"), QStringLiteral("110101199001011234"));
    c.mode = schema::kModeDaily;
    c.pickUp = QDateTime(QDate(2024, 6, 7), QTime(10, 0));
    c.plannedReturn = c.pickUp.addDays(3);
    c.fee = testsupport::yuan(720);
    c.depositCollected = testsupport::yuan(2720);
    c.paymentMethod = QStringLiteral("现金");
    QVERIFY(RentalService(tdb.db()).rentOut(testsupport::kManager, c));
    // The version before the bookings' step, without what that step and the later ones add.
    const int previous = 4;
    QVERIFY(tdb.dropTable(schema::kBookings));
    QVERIFY(tdb.exec(QStringLiteral("alter table {管理员信息} drop column {角色}")));
    const QString removed = testsupport::removePapersStep(tdb.db());
    QVERIFY2(removed.isEmpty(), qPrintable(removed));
    if (tdb.isServer()) QVERIFY(tdb.exec(QStringLiteral("drop extension btree_gist")));
    QVERIFY(tdb.exec(QStringLiteral("update {数据库版本} set {版本} = ?"), {previous}));
    const QStringList before = allRows(tdb.db());
    QCOMPARE(before.size(), 5);

    QStringList progress;
    const Result<SchemaStatus> status =
        prepareSchema(tdb.db(), [&](const QString& line) { progress << line; });
    QVERIFY2(status, qPrintable(status.failure().text));
    QCOMPARE(status->version, schema::kSchemaVersion);
    QCOMPARE(status->notices, QStringList());
    QCOMPARE(progress.size(), upgradeSteps().size() - previous);
    // Every old cell as it was; the later steps' columns come back empty.
    const QStringList after = allRows(tdb.db());
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        const QString added = after.at(i).mid(before.at(i).size());
        QVERIFY2(
            after.at(i).startsWith(before.at(i)) && added.count(QLatin1Char('|')) == added.size(),
            qPrintable(after.at(i)));
    }
    if (tdb.isServer()) {
        QCOMPARE(tdb.scalar(QStringLiteral("select count(*) from pg_constraint where conname = ?"),
                            {kExclusion})
                     .toInt(),
                 1);
    }
    // The new table takes bookings, and refuses one that overlaps the open contract.
    BookingService service(tdb.db(), [&c] { return c.pickUp; });
    Booking b;
    b.plate = plate;
    b.start = c.plannedReturn;
    b.end = b.start.addDays(1);
    QVERIFY(service.book(testsupport::kManager, b));
    b.start = c.pickUp;
    QCOMPARE(service.book(testsupport::kManager, b).outcome, BookingService::Outcome::Conflict);

    // A second start finds nothing left to do.
    progress.clear();
    const Result<SchemaStatus> again =
        prepareSchema(tdb.db(), [&](const QString& line) { progress << line; });
    QVERIFY2(again, qPrintable(again.failure().text));
    QCOMPARE(again->version, schema::kSchemaVersion);
    QCOMPARE(progress, QStringList());
}

QTEST_GUILESS_MAIN(TestBookingSchema)
#include "TestBookingSchema.moc"
