// The connections list loads read through: kept for the next load instead of closed, never read
// through by two loads at once, and replaced without a word when the server has ended them.
#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <memory>
#include <utility>

#include "data/Database.h"
#include "lists/jobs/ListLoadJob.h"
#include "lists/read/ListConnections.h"
#include "lists/read/ListLoader.h"
#include "lists/storage/ListData.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

const char* const kNoSession = "an embedded file has no server session";

// The server session that reads the list, as the list's one cell.
const QString kWhoReads = QStringLiteral("select pg_backend_pid() as {pid}");

struct Load {
    QString session;  // the reading session's process id
    bool done = false;
    ListReadOutcome outcome;
};

std::shared_ptr<ListLoadJob> start(QObject* receiver, const ConnectionSettings& settings,
                                   const QString& statement, Load& load) {
    return ListLoadJob::start(
        receiver, {settings, statement, {}, {}},
        [&load](std::shared_ptr<ListData> batch) {
            if (load.session.isEmpty() && batch->rowCount() > 0) load.session = batch->text(0, 0);
        },
        [&load](const ListReadOutcome& outcome) {
            load.outcome = outcome;
            load.done = true;
        });
}

// One load as a screen runs it, to its end.
Load loadOnce(const ConnectionSettings& settings, const QString& statement = kWhoReads) {
    QObject receiver;
    Load load;
    auto job = start(&receiver, settings, statement, load);
    if (!QTest::qWaitFor([&] { return load.done; }, 60000)) job->detach();
    // The worker gives its connection back after posting the outcome.
    ListLoadJob::waitForAll(30000);
    return load;
}

// Two loads at the same time: the first is held right after its rows are posted, its connection
// still in use, until the second has ended.
std::pair<Load, Load> loadTwoAtOnce(const ConnectionSettings& settings) {
    QSemaphore posted, released;
    std::atomic<int> batches{0};
    ListLoadSeam::setAfterBatch([&] {
        if (batches.fetch_add(1) == 0) {
            posted.release();
            released.tryAcquire(1, 30000);
        }
    });
    QObject receiver;
    Load held, meanwhile;
    auto heldJob = start(&receiver, settings, kWhoReads, held);
    if (posted.tryAcquire(1, 30000)) {
        auto otherJob = start(&receiver, settings, kWhoReads, meanwhile);
        if (!QTest::qWaitFor([&] { return meanwhile.done; }, 30000)) otherJob->detach();
    }
    released.release();
    if (!QTest::qWaitFor([&] { return held.done; }, 30000)) heldJob->detach();
    ListLoadJob::waitForAll(30000);
    ListLoadSeam::setAfterBatch({});
    return {held, meanwhile};
}

}  // namespace

class TestListConnections : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init() { listconnections::closeIdle(); }
    void cleanup() {
        ListLoadSeam::setAfterBatch({});
        listconnections::closeIdle();
    }
    void embeddedFileIsNeverKeptOpen();
    void nextLoadReadsThroughTheKeptConnection();
    void loadsAtOnceReadThroughConnectionsOfTheirOwn();
    void connectionEndedByTheServerIsReplacedSilently_data();
    void connectionEndedByTheServerIsReplacedSilently();
    void unreachableServerIsStillReported();
    void preparedConnectionServesTheFirstLoad();

private:
    // Ends the sessions on the test database, except the admin's own.
    void endSessions(TestDatabase& tdb);
    void setAllowConnections(TestDatabase& tdb, bool allow);
};

void TestListConnections::endSessions(TestDatabase& tdb) {
    auto admin = tdb.openServerAdminConnection();
    QVERIFY_RESULT(admin->OpenRecordset(
        QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                       "where datname = ? and pid <> pg_backend_pid()"),
        {tdb.serverDatabaseName()}));
    // Until they are gone, a kept connection might still look alive to the next load.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return admin
                       ->GetFirstValue(QStringLiteral("select count(*) from pg_stat_activity "
                                                      "where datname = ? and pid <> "
                                                      "pg_backend_pid()"),
                                       {tdb.serverDatabaseName()})
                       .value()
                       .toLongLong() == 0;
        },
        10000));
}

void TestListConnections::setAllowConnections(TestDatabase& tdb, bool allow) {
    auto admin = tdb.openServerAdminConnection();
    const QString name = QLatin1Char('"') + tdb.serverDatabaseName() + QLatin1Char('"');
    QVERIFY_RESULT(admin->executeScript(
        QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2")
            .arg(name, allow ? QStringLiteral("true") : QStringLiteral("false"))));
}

void TestListConnections::embeddedFileIsNeverKeptOpen() {
    TestDatabase tdb;
    if (tdb.isServer()) QSKIP("about the embedded file");
    tdb.addCar(QStringLiteral("京A0001"));
    const Load load = loadOnce(tdb.settings(), QStringLiteral("select * from {车辆信息}"));
    QVERIFY2(load.outcome.complete(), qPrintable(load.outcome.status.failure().text));
    // A restore replaces the file: a handle kept open would go on reading the old one.
    QCOMPARE(listconnections::idleCount(), 0);
}

void TestListConnections::nextLoadReadsThroughTheKeptConnection() {
    TestDatabase tdb;
    if (!tdb.isServer()) QSKIP(kNoSession);
    const Load first = loadOnce(tdb.settings());
    QVERIFY2(first.outcome.complete(), qPrintable(first.outcome.status.failure().text));
    QVERIFY(!first.session.isEmpty());
    QCOMPARE(listconnections::idleCount(), 1);
    const Load second = loadOnce(tdb.settings());
    QVERIFY2(second.outcome.complete(), qPrintable(second.outcome.status.failure().text));
    QCOMPARE(second.session, first.session);
    QCOMPARE(listconnections::idleCount(), 1);

    // Another database, user or password is another connection.
    ConnectionSettings other = tdb.settings();
    other.password += QStringLiteral("x");
    const Load elsewhere = loadOnce(other);
    QVERIFY(elsewhere.session != first.session);
}

void TestListConnections::loadsAtOnceReadThroughConnectionsOfTheirOwn() {
    TestDatabase tdb;
    if (!tdb.isServer()) QSKIP(kNoSession);
    QVERIFY(loadOnce(tdb.settings()).outcome.complete());  // one connection waits
    const auto [held, meanwhile] = loadTwoAtOnce(tdb.settings());
    QVERIFY(held.done && meanwhile.done);
    QVERIFY2(
        held.outcome.complete() && meanwhile.outcome.complete(),
        qPrintable(held.outcome.status.failure().text + meanwhile.outcome.status.failure().text));
    QVERIFY(!held.session.isEmpty() && !meanwhile.session.isEmpty());
    QVERIFY(held.session != meanwhile.session);
    QCOMPARE(listconnections::idleCount(), 2);
}

void TestListConnections::connectionEndedByTheServerIsReplacedSilently_data() {
    QTest::addColumn<int>("kept");
    // One connection waits; two wait, both ended.
    QTest::newRow("one kept") << 1;
    QTest::newRow("two kept") << 2;
}

void TestListConnections::connectionEndedByTheServerIsReplacedSilently() {
    QFETCH(int, kept);
    TestDatabase tdb;
    if (!tdb.isServer()) QSKIP(kNoSession);
    QStringList ended;
    if (kept == 1) {
        ended << loadOnce(tdb.settings()).session;
    } else {
        // Two at once, so that two connections are opened.
        const auto [a, b] = loadTwoAtOnce(tdb.settings());
        QVERIFY(a.done && b.done);
        ended << a.session << b.session;
    }
    QCOMPARE(listconnections::idleCount(), kept);

    endSessions(tdb);  // as a server restart does

    for (int i = 0; i < 2; ++i) {
        const Load next = loadOnce(tdb.settings());
        QVERIFY2(next.outcome.complete(), qPrintable(next.outcome.status.failure().text));
        QVERIFY(next.outcome.status.failure().text.isEmpty());
        QVERIFY(!next.session.isEmpty());
        QVERIFY2(!ended.contains(next.session), qPrintable(next.session));
    }
    // The ended ones are gone, the new one waits.
    QCOMPARE(listconnections::idleCount(), 1);
}

void TestListConnections::unreachableServerIsStillReported() {
    TestDatabase tdb;
    if (!tdb.isServer()) QSKIP(kNoSession);
    QVERIFY(loadOnce(tdb.settings()).outcome.complete());
    setAllowConnections(tdb, false);
    endSessions(tdb);
    const Load refused = loadOnce(tdb.settings());
    setAllowConnections(tdb, true);
    // Replacing the ended connection failed as well: that the clerk hears.
    QVERIFY(!refused.outcome.complete());
    QVERIFY(!refused.outcome.status.failure().text.isEmpty());
    QCOMPARE(listconnections::idleCount(), 0);
    QVERIFY(loadOnce(tdb.settings()).outcome.complete());
}

void TestListConnections::preparedConnectionServesTheFirstLoad() {
    TestDatabase tdb;
    if (!tdb.isServer()) QSKIP(kNoSession);
    ListLoadJob::prepareConnection(tdb.settings());
    ListLoadJob::waitForAll(30000);
    QCOMPARE(listconnections::idleCount(), 1);
    // Prepared twice, it still opens one.
    ListLoadJob::prepareConnection(tdb.settings());
    ListLoadJob::waitForAll(30000);
    QCOMPARE(listconnections::idleCount(), 1);
    // The one session besides the test's own, once those that earlier tests closed have left
    // the server: process ids wrap, so the newest session need not have the highest.
    auto admin = tdb.openServerAdminConnection();
    const QVariant own = tdb.scalar(QStringLiteral("select pg_backend_pid()"));
    QString waiting;
    QVERIFY(QTest::qWaitFor(
        [&] {
            waiting = admin
                          ->GetFirstValue(
                              QStringLiteral("select string_agg(pid || ' ' || state, ',') "
                                             "from pg_stat_activity where datname = ? and "
                                             "pid <> pg_backend_pid() and pid <> ?"),
                              {tdb.serverDatabaseName(), own})
                          .text();
            return !waiting.contains(QLatin1Char(','));
        },
        10000));
    QVERIFY2(waiting.endsWith(QStringLiteral(" idle")), qPrintable(waiting));
    waiting.chop(5);
    const Load first = loadOnce(tdb.settings());
    QVERIFY2(first.outcome.complete(), qPrintable(first.outcome.status.failure().text));
    QCOMPARE(first.session, waiting);
}

QTEST_GUILESS_MAIN(TestListConnections)
#include "TestListConnections.moc"
