#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#include "backup/BackupFolder.h"
#include "backup/DatabaseBackup.h"
#include "data/Database.h"
#include "master/MasterTable.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

constexpr auto kPrivateDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner | QFileDevice::ReadUser |
                             QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr auto kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadUser | QFileDevice::WriteUser;

qint64 count(Database& db, const QString& table) {
    return db.GetFirstValue(QStringLiteral("select count(*) from {%1}").arg(table))
        .number()
        .value_or(-1);
}

// A car and a customer in one transaction: a consistent copy holds as many of one as of the other.
bool addPair(Database& db, int n) {
    Transaction tx(db);
    if (!tx.isActive()) return false;
    const QString big(800, QLatin1Char('x'));  // enough pages that the copy takes many steps
    return db.ExeSql(
               QStringLiteral("insert into {车辆信息} ({车牌号码}, {车辆描述}) values (?, ?)"),
               {QStringLiteral("京A%1").arg(n), big}) &&
           db.ExeSql(QStringLiteral("insert into {客户信息} ({客户名称}, {地址}) values (?, ?)"),
                     {QStringLiteral("客户%1").arg(n), big}) &&
           tx.commit();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList restoreLeftovers(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*before-restore*"), QStringLiteral("restore-*")},
                                  QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace

class TestDatabaseBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void backupWhileAnotherDeskWrites();
    void backupWhileAnotherThreadWrites();
    void cancelledCopyLeavesNothing();
    void retentionOverSimulatedDays();
    void dueAtLoginAndExit();
    void restoreGoodBackup();
    void refusedBackups_data();
    void refusedBackups();
};

void TestDatabaseBackup::backupWhileAnotherDeskWrites() {
    TestDatabase t;
    for (int i = 0; i < 1500; ++i) QVERIFY(addPair(t.db(), i));
    auto desk = t.openSecondConnection();
    int written = 0;
    int calls = 0;
    DatabaseBackup backup(t.settings().database);
    // The other desk commits between the copy's steps, which makes SQLite start the copy over.
    const Result<QString> copy = backup.backupNow([&](int, int) {
        ++calls;
        if (addPair(*desk, 10000 + written)) ++written;
        return true;
    });
    QVERIFY_RESULT(copy);
    QVERIFY(calls > 1);
    QVERIFY(written > 1);

    QVERIFY_RESULT(sqlitecopy::checkIntegrity(*copy));
    const Result<sqlitecopy::Contents> contents = sqlitecopy::inspect(*copy);
    QVERIFY_RESULT(contents);
    QCOMPARE(contents->cars, contents->customers);
    QVERIFY(contents->cars >= 1500 && contents->cars <= 1500 + written);

    QVERIFY(BackupFolder::timeOf(QFileInfo(*copy).fileName()).has_value());
    QCOMPARE(QFileInfo(*copy).absolutePath(), backup.folderPath());
    QCOMPARE(QFile::permissions(backup.folderPath()) & ~QFileDevice::Permissions(), kPrivateDir);
    QCOMPARE(QFile::permissions(*copy), kPrivateFile);
}

void TestDatabaseBackup::backupWhileAnotherThreadWrites() {
    TestDatabase t;
    for (int i = 0; i < 1500; ++i) QVERIFY(addPair(t.db(), i));
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        Database desk(t.settings());  // a connection belongs to the thread that opens it
        if (!desk.open()) return;
        while (!stop && addPair(desk, 20000 + written)) ++written;
    });
    // A failing check returns early; the writer must stop and be joined all the same.
    struct Joiner {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joiner() {
            stop = true;
            thread.join();
        }
    } joiner{stop, writer};
    QVERIFY(QTest::qWaitFor([&] { return written > 0; }, 5000));
    int duringCopy = 0;
    DatabaseBackup backup(t.settings().database);
    const Result<QString> copy = backup.backupNow([&](int, int) {
        // Let the writer commit between the steps, however fast the copy runs.
        const int seen = written;
        duringCopy += QTest::qWaitFor([&] { return written > seen; }, 1000);
        return true;
    });
    QVERIFY_RESULT(copy);
    QVERIFY(duringCopy > 0);
    const Result<sqlitecopy::Contents> contents = sqlitecopy::inspect(*copy);
    QVERIFY_RESULT(contents);
    QCOMPARE(contents->cars, contents->customers);
    QVERIFY(contents->cars > 1500 && contents->cars <= 1500 + written);
}

void TestDatabaseBackup::cancelledCopyLeavesNothing() {
    TestDatabase t;
    for (int i = 0; i < 300; ++i) QVERIFY(addPair(t.db(), i));
    QTemporaryDir stick;
    DatabaseBackup backup(t.settings().database);
    const Result<QString> copy = backup.backupTo(stick.path(), [](int, int) { return false; });
    QVERIFY(!copy);
    QVERIFY(QDir(stick.path()).isEmpty());

    const Result<QString> done = backup.backupTo(stick.path());
    QVERIFY_RESULT(done);
    QCOMPARE(QFileInfo(*done).absolutePath(), QFileInfo(stick.path()).absoluteFilePath());
    QCOMPARE(QDir(stick.path()).entryList(QDir::Files).size(), 1);
}

void TestDatabaseBackup::retentionOverSimulatedDays() {
    TestDatabase t;
    QVERIFY(addPair(t.db(), 1));
    QDateTime now;
    DatabaseBackup backup(t.settings().database, [&] { return now; });
    // A login and an exit copy every day from 20 January to 5 March.
    for (int day = 0; day < 45; ++day) {
        for (const QTime time : {QTime(8, 0), QTime(18, 0)}) {
            now = QDateTime(QDate(2026, 1, 20).addDays(day), time);
            QVERIFY_RESULT(backup.backupNow());
        }
    }
    QList<QDateTime> expected{QDateTime(QDate(2026, 1, 31), QTime(18, 0))};
    for (int i = 0; i < 14; ++i) expected << QDateTime(QDate(2026, 2, 20).addDays(i), QTime(18, 0));
    QCOMPARE(BackupFolder(t.settings().database).copies(), expected);
    QCOMPARE(QDir(backup.folderPath()).entryList(QDir::Files).size(), expected.size());
}

void TestDatabaseBackup::dueAtLoginAndExit() {
    TestDatabase t;
    QDateTime now(QDate(2026, 3, 2), QTime(9, 0));
    DatabaseBackup backup(t.settings().database, [&] { return now; });
    QVERIFY(backup.dueAtLogin());
    QVERIFY(backup.dueAtExit());
    QVERIFY_RESULT(backup.backupNow());
    now = now.addSecs(3600);
    QVERIFY(!backup.dueAtLogin());
    QVERIFY(!backup.dueAtExit());
    // A write of the program, however soon after the copy: its trail row tells.
    QVERIFY_RESULT(
        MasterTable(t.db(), QStringLiteral("车辆信息"))
            .insert(testsupport::kManager, {QStringLiteral("车牌号码")}, {QStringLiteral("京A9")}));
    QVERIFY(backup.dueAtExit());
    QVERIFY_RESULT(backup.backupNow());
    QVERIFY(!backup.dueAtExit());
    now = now.addDays(1);
    QVERIFY(backup.dueAtLogin());
}

void TestDatabaseBackup::restoreGoodBackup() {
    TestDatabase t;
    QVERIFY(addPair(t.db(), 1));
    QDateTime now(QDate(2026, 3, 2), QTime(9, 0));
    DatabaseBackup backup(t.settings().database, [&] { return now; });
    const Result<QString> copy = backup.backupNow();
    QVERIFY_RESULT(copy);
    QVERIFY(addPair(t.db(), 2));
    QVERIFY(addPair(t.db(), 3));

    const Result<sqlitecopy::Contents> shown = backup.inspect(*copy);
    QVERIFY_RESULT(shown);
    QCOMPARE(shown->cars, 1);
    QCOMPARE(shown->customers, 1);
    QCOMPARE(shown->contracts, 0);
    QCOMPARE(DatabaseBackup::madeAt(*copy), QDateTime(QDate(2026, 3, 2), QTime(9, 0)));

    auto otherDesk = t.openSecondConnection();
    QCOMPARE(count(*otherDesk, QStringLiteral("车辆信息")), 3);
    now = now.addSecs(600);
    resetCurrentDb();
    QString kept;
    QVERIFY_RESULT(backup.restore(*copy, &kept));

    Database reopened(t.settings());
    QVERIFY_RESULT(reopened.open());
    QCOMPARE(count(reopened, QStringLiteral("车辆信息")), 1);
    QCOMPARE(reopened.GetFirstValue(QStringLiteral("select {车牌号码} from {车辆信息}")).text(),
             QStringLiteral("京A1"));
    QCOMPARE(count(*otherDesk, QStringLiteral("车辆信息")), 1);
    QVERIFY_RESULT(reopened.ExeSql(QStringLiteral("insert into {车辆信息} ({车牌号码}) values (?)"),
                                   {QStringLiteral("京B9")}));

    QCOMPARE(QFileInfo(kept).fileName(),
             QStringLiteral("carrental-20260302-091000-before-restore.sqlite"));
    QCOMPARE(QFile::permissions(kept), kPrivateFile);
    const Result<sqlitecopy::Contents> before = sqlitecopy::inspect(kept);
    QVERIFY_RESULT(before);
    QCOMPARE(before->cars, 3);
    // The kept copy is not a dated one: the retention never deletes it.
    QCOMPARE(BackupFolder(t.settings().database).copies().size(), 1);
}

void TestDatabaseBackup::refusedBackups_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("truncated") << "truncated"
                               << "已损坏";
    QTest::newRow("not SQLite") << "text"
                                << "不是本系统的数据库备份";
    QTest::newRow("empty file") << "empty"
                                << "不是本系统的数据库备份";
    QTest::newRow("another program's database") << "foreign"
                                                << "缺少数据表";
    QTest::newRow("made by a newer program") << "newer"
                                             << "较新版本";
}

void TestDatabaseBackup::refusedBackups() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TestDatabase t;
    for (int i = 0; i < 300; ++i) QVERIFY(addPair(t.db(), i));
    DatabaseBackup backup(t.settings().database);
    QTemporaryDir stick;
    const QString file =
        QDir(stick.path()).filePath(QStringLiteral("carrental-20260301-080000.sqlite"));
    if (kind == QLatin1String("truncated") || kind == QLatin1String("newer")) {
        const Result<QString> good = backup.backupTo(stick.path());
        QVERIFY_RESULT(good);
        QVERIFY(QFile::rename(*good, file));
        if (kind == QLatin1String("truncated")) {
            QFile f(file);
            QVERIFY(f.resize(f.size() / 2));
        } else {
            Database copy(
                ConnectionSettings{ConnectionSettings::Backend::Sqlite, {}, {}, {}, file, {}});
            QVERIFY_RESULT(copy.open());
            QVERIFY_RESULT(copy.ExeSql(QStringLiteral("update {数据库版本} set {版本} = 99")));
            copy.close();
        }
    } else if (kind == QLatin1String("text")) {
        writeFile(file, QByteArray("ID,车牌号码\n1,京A1\n").repeated(200));
    } else if (kind == QLatin1String("empty")) {
        writeFile(file, {});
    } else {
        Database other(
            ConnectionSettings{ConnectionSettings::Backend::Sqlite, {}, {}, {}, file, {}});
        QVERIFY_RESULT(other.open());
        QVERIFY_RESULT(other.ExeSql(QStringLiteral("create table {车辆信息} ({ID} integer)")));
        other.close();
    }
    const QByteArray original = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const Result<sqlitecopy::Contents> shown = backup.inspect(file);
    QVERIFY(!shown);
    QVERIFY2(shown.failure().text.contains(message), qPrintable(shown.failure().text));
    const Result<> restored = backup.restore(file);
    QVERIFY(!restored);
    QVERIFY2(restored.failure().text.contains(message), qPrintable(restored.failure().text));

    QCOMPARE(count(t.db(), QStringLiteral("车辆信息")), 300);
    QVERIFY_RESULT(sqlitecopy::checkIntegrity(t.settings().database));
    QCOMPARE(restoreLeftovers(backup.folderPath()), QStringList());
    QFile picked(file);
    QVERIFY(picked.open(QIODevice::ReadOnly));
    QCOMPARE(picked.readAll(), original);
}

QTEST_GUILESS_MAIN(TestDatabaseBackup)
#include "TestDatabaseBackup.moc"
