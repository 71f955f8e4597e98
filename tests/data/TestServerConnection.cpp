// A desk's connection to the database server: logging in with awkward credentials, and the
// server going away and coming back while the program keeps running.
#include <QTest>

#include "data/Database.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

const QString kPlate = QStringLiteral("京A0001");

QString carStatus(Database& db) {
    return db
        .GetFirstValue(QStringLiteral("select {汽车状态} from {车辆信息} where {车牌号码} = ?"),
                       {kPlate})
        .text();
}

}  // namespace

class TestServerConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init();
    void awkwardCredentialsReachTheServerIntact();
    void lostConnectionIsReportedAndRepairedOnTheNextAction();
    void connectionLostInsideATransactionChangesNothing();

private:
    // Ends every session on the test database and refuses new ones until allowConnections().
    void takeServerAway(TestDatabase& tdb);
    void bringServerBack(TestDatabase& tdb);
    void setAllowConnections(TestDatabase& tdb, bool allow);
};

void TestServerConnection::init() {
    if (TestDatabase::backendName() == QLatin1String("sqlite") ||
        TestDatabase::backendName() == QLatin1String("none"))
        QSKIP("the embedded SQLite file has no server connection to lose or log in to");
}

void TestServerConnection::setAllowConnections(TestDatabase& tdb, bool allow) {
    auto admin = tdb.openServerAdminConnection();
    const QString name = QLatin1Char('"') + tdb.serverDatabaseName() + QLatin1Char('"');
    QVERIFY_RESULT(admin->executeScript(
        QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2")
            .arg(name, allow ? QStringLiteral("true") : QStringLiteral("false"))));
    if (allow) return;
    QVERIFY_RESULT(admin->OpenRecordset(
        QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                       "where datname = ? and pid <> pg_backend_pid()"),
        {tdb.serverDatabaseName()}));
}

void TestServerConnection::takeServerAway(TestDatabase& tdb) {
    setAllowConnections(tdb, false);
}

void TestServerConnection::bringServerBack(TestDatabase& tdb) {
    setAllowConnections(tdb, true);
}

void TestServerConnection::awkwardCredentialsReachTheServerIntact() {
    TestDatabase tdb;
    const QString role = testsupport::testSetting("CARRENTAL_TEST_PG_PASSWORD_ROLE");
    QVERIFY2(!role.isEmpty(),
             "CARRENTAL_TEST_PG_PASSWORD_ROLE is not set: the test server did not start");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString user = QStringLiteral("柜台 desk;1}={x} '") + pid;
    const QString password = QStringLiteral("p;w}d={x} 汉字= \\'\"") + pid;
    const QString database = QStringLiteral("租车 db;}={x} '") + pid;
    auto quoted = [](QString s) {
        return QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    };
    auto literal = [](QString s) {
        return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) +
               QLatin1Char('\'');
    };

    auto admin = tdb.openServerAdminConnection();
    QVERIFY_RESULT(
        admin->executeScript(QStringLiteral("DROP DATABASE IF EXISTS %1; DROP ROLE IF EXISTS %2")
                                 .arg(quoted(database), quoted(user))));
    QVERIFY_RESULT(admin->executeScript(
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2 IN ROLE %3; "
                       "CREATE DATABASE %4 TEMPLATE template0 ENCODING 'UTF8'")
            .arg(quoted(user), literal(password), quoted(role), quoted(database))));

    ConnectionSettings settings = tdb.settings();
    settings.user = user;
    settings.database = database;
    settings.password = password;
    {
        Database db(settings);
        QVERIFY_RESULT(db.open());
        const auto rs = db.OpenRecordset(QStringLiteral("select current_user, current_database()"));
        QVERIFY2(rs, qPrintable(rs.failure().text));
        QCOMPARE(rs->value(0, 0).toString(), user);
        QCOMPARE(rs->value(0, 1).toString(), database);
    }
    // The same password one character short is refused: the value was not cut or extended.
    settings.password.chop(1);
    {
        Database db(settings);
        const Result<> opened = db.open();
        QVERIFY(!opened);
        QVERIFY2(opened.failure().text.contains(QLatin1String("password")),
                 qPrintable(opened.failure().text));
    }
    QVERIFY_RESULT(
        admin->executeScript(QStringLiteral("DROP DATABASE %1 WITH (FORCE); DROP ROLE %2")
                                 .arg(quoted(database), quoted(user))));
}

void TestServerConnection::lostConnectionIsReportedAndRepairedOnTheNextAction() {
    TestDatabase tdb;
    Database& db = tdb.db();
    tdb.addCar(kPlate);
    const QString setStatus =
        QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?");

    takeServerAway(tdb);
    // Qt still believes the connection open; the next read finds out and says so.
    const auto read = db.OpenRecordset(QStringLiteral("select * from {车辆信息}"));
    QVERIFY(!read);
    QCOMPARE(read.failure().kind, Failure::Kind::ConnectionLost);
    QVERIFY2(read.failure().text.startsWith(QStringLiteral("与数据库服务器的连接已中断")),
             qPrintable(read.failure().text));
    qInfo("while away, a read says: %s", qPrintable(read.failure().text));
    // A write while the server is away fails the same way, and changes nothing.
    const Result<> write = db.ExeSql(setStatus, {QStringLiteral("维修"), kPlate});
    QVERIFY(!write);
    QCOMPARE(write.failure().kind, Failure::Kind::ConnectionLost);
    const Result<> begun = db.beginTransaction();
    QVERIFY(!begun);
    QCOMPARE(begun.failure().kind, Failure::Kind::ConnectionLost);

    bringServerBack(tdb);
    // The next action reconnects by itself; a write that never reached the server runs now.
    QVERIFY_RESULT(db.ExeSql(setStatus, {QStringLiteral("维修"), kPlate}));
    QCOMPARE(carStatus(db), QStringLiteral("维修"));

    // Lost between two actions: a read simply runs again on a new connection...
    takeServerAway(tdb);
    bringServerBack(tdb);
    QCOMPARE(carStatus(db), QStringLiteral("维修"));
    // ...a write is not repeated blindly: the desk is told to do it again, and then it runs.
    takeServerAway(tdb);
    bringServerBack(tdb);
    const Result<> repeated = db.ExeSql(setStatus, {QStringLiteral("正常"), kPlate});
    QVERIFY(!repeated);
    QCOMPARE(repeated.failure().kind, Failure::Kind::ConnectionLost);
    qInfo("after a reconnect, a write says: %s", qPrintable(repeated.failure().text));
    QCOMPARE(carStatus(db), QStringLiteral("维修"));
    QVERIFY_RESULT(db.ExeSql(setStatus, {QStringLiteral("正常"), kPlate}));
    QCOMPARE(carStatus(db), QStringLiteral("正常"));
}

void TestServerConnection::connectionLostInsideATransactionChangesNothing() {
    TestDatabase tdb;
    Database& db = tdb.db();
    tdb.addCar(kPlate);
    const QString setStatus =
        QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?");
    {
        Transaction tx(db);
        QVERIFY(tx.isActive());
        QVERIFY(db.ExeSql(setStatus, {QStringLiteral("使用中"), kPlate}));
        takeServerAway(tdb);
        const Result<> lost = db.ExeSql(
            QStringLiteral("insert into {汽车租赁信息} ({车牌ID}, {合同状态}) values (?, ?)"),
            {kPlate, QStringLiteral("出租")});
        QVERIFY(!lost);
        QCOMPARE(lost.failure().kind, Failure::Kind::ConnectionLost);
        QVERIFY2(lost.failure().text.startsWith(QStringLiteral("与数据库服务器的连接已中断")),
                 qPrintable(lost.failure().text));
        bringServerBack(tdb);
        // The rest of the dead transaction must not run on its own on a new connection.
        QVERIFY(!db.ExeSql(setStatus, {QStringLiteral("维修"), kPlate}));
        QVERIFY(!tx.commit());
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(carStatus(db), QStringLiteral("正常"));
    QCOMPARE(tdb.scalar(QStringLiteral("select count(*) from {汽车租赁信息}")).toInt(), 0);
    // The clerk was told; the next action runs at once on a new connection.
    QVERIFY_RESULT(db.ExeSql(setStatus, {QStringLiteral("维修"), kPlate}));
    QCOMPARE(carStatus(db), QStringLiteral("维修"));
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "TestServerConnection.moc"
