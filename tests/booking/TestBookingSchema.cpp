#include <QCoreApplication>
#include <QtTest>

#include "booking/BookingSchema.h"
#include "data/Database.h"
#include "data/SchemaCheck.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

namespace {

const QString kExtension = QStringLiteral("btree_gist");
const QString kExclusion = QStringLiteral("ex_预订信息_车辆时段");

}  // namespace

class TestBookingSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void planFollowsWhatTheLoginMay();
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
                 plan->notices.first().contains(QStringLiteral("upgrade-4-postgresql.sql")),
             qPrintable(plan->notices.first()));
}

QTEST_GUILESS_MAIN(TestBookingSchema)
#include "TestBookingSchema.moc"
