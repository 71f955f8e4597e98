#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <future>
#include <thread>

#include "backup/BackupFolder.h"
#include "backup/DatabaseBackup.h"
#include "backup/ScratchFolder.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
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

// `n` such pairs at once, in one transaction: a database of some size, quickly.
bool addPairs(Database& db, int from, int n) {
    Transaction tx(db);
    if (!tx.isActive()) return false;
    const QString rows = QStringLiteral(
        "with recursive k(i) as (select ? union all select i + 1 from k where i < ?) ");
    return db.ExeSql(rows + QStringLiteral("insert into {车辆信息} ({车牌号码}, {车辆描述}) "
                                           "select '京A' || i, printf('%800s', 'x') from k"),
                     {from, from + n - 1}) &&
           db.ExeSql(rows + QStringLiteral("insert into {客户信息} ({客户名称}, {地址}) "
                                           "select '客户' || i, printf('%800s', 'x') from k"),
                     {from, from + n - 1}) &&
           tx.commit();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList schemaOf(Database& db) {
    const Result<Recordset> rows = db.OpenRecordset(
        QStringLiteral("select type || ' ' || name from sqlite_master order by type, name"));
    QStringList objects;
    for (int r = 0; rows && r < rows->recordCount(); ++r) objects << rows->value(r, 0).toString();
    return objects;
}

// Runs `call` on a thread of its own: a call that blocks on the named pipe `path` is freed by
// a writer that opens the pipe and closes it again, and the test fails instead of hanging.
template <typename Call>
auto withoutBlocking(const QString& path, Call call) -> decltype(call()) {
    std::packaged_task<decltype(call())()> task(call);
    auto done = task.get_future();
    std::thread worker(std::move(task));
    const bool blocked = done.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
    if (blocked) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    worker.join();
    if (blocked) qWarning("blocked on %s", qPrintable(path));
    return blocked ? decltype(call())(Failure{QStringLiteral("blocked")}) : done.get();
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
    void quickCheckEachCopyFullCheckWeekly();
    void fullCheckMarkerFollowsNoLink_data();
    void fullCheckMarkerFollowsNoLink();
    void restoreGoodBackup();
    void refusedBackups_data();
    void refusedBackups();
    void wrongFileRefusedBeforeItIsCopied_data();
    void wrongFileRefusedBeforeItIsCopied();
    void olderBackupsAreRestored_data();
    void olderBackupsAreRestored();
    void cancelledRestoreLeavesTheDatabase_data();
    void cancelledRestoreLeavesTheDatabase();
    void killedRestoreIsCleanedUpByTheNextBackup();
    void staleScratchFoldersOnlyOurs();
    void backupFileIsPrivateFromItsFirstByte();
    void backupRefusesWhatIsPlantedAtItsPath_data();
    void backupRefusesWhatIsPlantedAtItsPath();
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

// Each copy gets quick_check; the weekly integrity_check also finds an index that no longer
// agrees with its table, which the copy took over page for page from the database.
void TestDatabaseBackup::quickCheckEachCopyFullCheckWeekly() {
    TestDatabase t;
    QVERIFY(addPairs(t.db(), 0, 50));
    QDateTime now(QDate(2026, 3, 2), QTime(9, 0));
    DatabaseBackup backup(t.settings().database, [&] { return now; });
    QVERIFY(backup.fullCheckDue());
    const Result<QString> sound = backup.backupNow();
    QVERIFY_RESULT(sound);
    QVERIFY_RESULT(backup.checkFully(*sound));
    for (const int days : {1, 6}) {
        now = QDateTime(QDate(2026, 3, 2).addDays(days), QTime(9, 0));
        QVERIFY(!backup.fullCheckDue());
    }
    now = QDateTime(QDate(2026, 3, 9), QTime(9, 0));
    QVERIFY(backup.fullCheckDue());

    // The plate index now claims to index the car names: every entry disagrees with its row.
    {
        Database raw(t.settings());
        QVERIFY_RESULT(raw.open());
        QVERIFY_RESULT(raw.ExeSql(QStringLiteral("PRAGMA writable_schema = ON")));
        QVERIFY_RESULT(raw.ExeSql(
            QStringLiteral("update sqlite_master set sql = replace(sql, '(\"车牌号码\")', "
                           "'(\"车辆描述\")') where name = ?"),
            {QStringLiteral("ux_车辆信息_车牌号码")}));
    }
    resetCurrentDb();
    const Result<QString> copy = backup.backupNow();
    QVERIFY_RESULT(copy);
    const Result<> full = backup.checkFully(*copy);
    QVERIFY(!full);
    QVERIFY2(full.failure().text.contains(QStringLiteral("完整性检查发现问题")),
             qPrintable(full.failure().text));
    QVERIFY(backup.fullCheckDue());  // still due: the check did not pass
}

// A link planted at the full check's marker keeps pointing where it did: the file there keeps its
// time, a missing one is not created, and the check counts on the link's own time.
void TestDatabaseBackup::fullCheckMarkerFollowsNoLink_data() {
    QTest::addColumn<bool>("dangling");
    QTest::newRow("a link to a file") << false;
    QTest::newRow("a dangling link") << true;
}

void TestDatabaseBackup::fullCheckMarkerFollowsNoLink() {
    QFETCH(bool, dangling);
    TestDatabase t;
    QVERIFY(addPair(t.db(), 1));
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0));
    DatabaseBackup backup(t.settings().database, [&] { return now; });
    const Result<QString> copy = backup.backupNow();
    QVERIFY_RESULT(copy);
    QTemporaryDir elsewhere;
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("target"));
    const QDateTime old(QDate(2020, 1, 1), QTime(0, 0));
    if (!dangling) {
        writeFile(target, "planted");
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QString marker = QDir(backup.folderPath()).filePath(QStringLiteral("last-full-check"));
    QVERIFY(QFile::link(target, marker));
    QVERIFY_RESULT(backup.checkFully(*copy));
    QCOMPARE(QFileInfo(marker).symLinkTarget(), target);
    QCOMPARE(QFileInfo::exists(target), !dangling);
    if (!dangling) QCOMPARE(QFileInfo(target).lastModified(), old);
    QVERIFY(!backup.fullCheckDue());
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
    // A clerk may not restore: nothing is replaced and no copy is kept.
    const Result<> refused = backup.restore(testsupport::kClerk, *copy, &kept);
    QVERIFY(!refused);
    QCOMPARE(refused.failure().kind, Failure::Kind::NotPermitted);
    QVERIFY(kept.isEmpty());
    QCOMPARE(count(*otherDesk, QStringLiteral("车辆信息")), 3);
    QVERIFY_RESULT(backup.restore(testsupport::kManager, *copy, &kept));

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
    QTest::addColumn<QStringList>("sql");  // run on a good backup, for the kind "crafted"
    QTest::addColumn<QStringList>("message");
    // SQLite's own words on a line of their own, after ours.
    QTest::newRow("truncated") << "truncated" << QStringList()
                               << QStringList{"数据库文件已损坏。\n"};
    QTest::newRow("not SQLite") << "text" << QStringList() << QStringList{"不是本系统的数据库备份"};
    QTest::newRow("empty file") << "empty" << QStringList()
                                << QStringList{"不是本系统的数据库备份"};
    QTest::newRow("another program's database")
        << "foreign" << QStringList() << QStringList{"缺少数据表"};
    QTest::newRow("made by a newer program")
        << "crafted" << QStringList{"update \"数据库版本\" set \"版本\" = 99"}
        << QStringList{"较新版本"};
    // A trigger that empties the other contracts and the trail at the next rent-out.
    QTest::newRow("a trigger of someone else's")
        << "crafted"
        << QStringList{"create trigger \"清空\" after insert on \"汽车租赁信息\" begin "
                       "delete from \"汽车租赁信息\" where \"ID\" <> new.\"ID\"; "
                       "delete from \"操作日志\"; end"}
        << QStringList{"触发器“清空”(属于“汽车租赁信息”)"};
    QTest::newRow("a view of the administrators' hashes, a table and an index")
        << "crafted"
        << QStringList{"create view \"口令\" as select \"名称\", \"密码\" from \"管理员信息\"",
                       "create table \"ballast\" (x)",
                       "create index \"ix_外来\" on \"客户信息\" (\"电话\")"}
        << QStringList{"视图“口令”", "表“ballast”", "索引“ix_外来”(属于“客户信息”)"};
    QTest::newRow("a view in place of a table")
        << "crafted"
        << QStringList{"drop table \"DataString\"",
                       "create view \"DataString\" as select \"名称\" as \"别名\" from "
                       "\"管理员信息\""}
        << QStringList{"视图“DataString”"};
    QTest::newRow("the table names without their columns")
        << "columnless" << QStringList()
        << QStringList{"缺少本程序需要的以下内容", "表 车辆信息 的列 车牌号码", "视图 vFind"};
    QTest::newRow("a named pipe") << "pipe" << QStringList() << QStringList{"不是普通文件"};
    QTest::newRow("a link to a good backup")
        << "link" << QStringList() << QStringList{"是一个链接"};
}

void TestDatabaseBackup::refusedBackups() {
    QFETCH(QString, kind);
    QFETCH(QStringList, sql);
    QFETCH(QStringList, message);
    TestDatabase t;
    QVERIFY(addPairs(t.db(), 0, 300));
    const QStringList schemaBefore = schemaOf(t.db());
    DatabaseBackup backup(t.settings().database);
    QTemporaryDir stick;
    const QString file =
        QDir(stick.path()).filePath(QStringLiteral("carrental-20260301-080000.sqlite"));
    auto sqliteFile = [](const QString& path) {
        return ConnectionSettings{ConnectionSettings::Backend::Sqlite, {}, {}, {}, path, {}};
    };
    if (kind == QLatin1String("truncated") || kind == QLatin1String("crafted") ||
        kind == QLatin1String("link")) {
        const Result<QString> good = backup.backupTo(stick.path());
        QVERIFY_RESULT(good);
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(*good, file));
        } else {
            QVERIFY(QFile::rename(*good, file));
        }
        if (kind == QLatin1String("truncated")) {
            QFile f(file);
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == QLatin1String("crafted")) {
            Database copy(sqliteFile(file));
            QVERIFY_RESULT(copy.open());
            for (const QString& statement : sql) QVERIFY_RESULT(copy.ExeSql(statement));
            copy.close();
        }
    } else if (kind == QLatin1String("text")) {
        writeFile(file, QByteArray("ID,车牌号码\n1,京A1\n").repeated(200));
    } else if (kind == QLatin1String("empty")) {
        writeFile(file, {});
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else {
        Database other(sqliteFile(file));
        QVERIFY_RESULT(other.open());
        if (kind == QLatin1String("foreign")) {
            QVERIFY_RESULT(other.ExeSql(QStringLiteral("create table {车辆信息} ({ID} integer)")));
        } else {
            for (const QString& table :
                 {schema::kCars, schema::kAdmins, schema::kMemberTypes, schema::kCustomers,
                  schema::kContracts, schema::kRentalModes})
                QVERIFY_RESULT(other.ExeSql(QStringLiteral("create table {%1} (x)").arg(table)));
        }
        other.close();
    }
    const bool pipe = kind == QLatin1String("pipe");
    const QByteArray original = [&] {
        QFile f(file);
        return !pipe && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const Result<sqlitecopy::Contents> shown =
        withoutBlocking(file, [&] { return backup.inspect(file); });
    QVERIFY(!shown);
    const Result<> restored =
        withoutBlocking(file, [&] { return backup.restore(testsupport::kManager, file); });
    QVERIFY(!restored);
    for (const QString& part : message) {
        QVERIFY2(shown.failure().text.contains(part), qPrintable(shown.failure().text));
        QVERIFY2(restored.failure().text.contains(part), qPrintable(restored.failure().text));
    }

    // Nothing was written: the shop's rows and its schema are as they were.
    QCOMPARE(count(t.db(), QStringLiteral("车辆信息")), 300);
    QCOMPARE(schemaOf(t.db()), schemaBefore);
    QVERIFY_RESULT(sqlitecopy::checkIntegrity(t.settings().database));
    QCOMPARE(restoreLeftovers(backup.folderPath()), QStringList());
    if (!pipe) {
        QFile picked(file);
        QVERIFY(picked.open(QIODevice::ReadOnly));
        QCOMPARE(picked.readAll(), original);
    }
}

// A file that cannot be a database, whatever its size, is refused from its first bytes: nothing
// of it is copied.
void TestDatabaseBackup::wrongFileRefusedBeforeItIsCopied_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("64 MiB of zeros") << "zeros"
                                     << "不是本系统的数据库备份";
    QTest::newRow("a database cut inside a page") << "cut"
                                                  << "不是页大小";
}

void TestDatabaseBackup::wrongFileRefusedBeforeItIsCopied() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TestDatabase t;
    QVERIFY(addPairs(t.db(), 0, 300));
    DatabaseBackup backup(t.settings().database);
    QTemporaryDir stick;
    QString file = QDir(stick.path()).filePath(QStringLiteral("carrental-20260301-080000.sqlite"));
    if (kind == QLatin1String("zeros")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(64) << 20));
    } else {
        const Result<QString> good = backup.backupTo(stick.path());
        QVERIFY_RESULT(good);
        file = *good;
        QFile f(file);
        QVERIFY(f.resize(f.size() - 100));
    }
    int copied = 0;
    const Result<sqlitecopy::Contents> shown = backup.inspect(file, [&](int, int total) {
        copied += total > 0;
        return true;
    });
    QVERIFY(!shown);
    QVERIFY2(shown.failure().text.contains(message), qPrintable(shown.failure().text));
    QCOMPARE(copied, 0);
}

// Genuine backups of earlier versions, as the program left them at each step, back to the shop's
// own database before versions were kept; they are brought up to date before they go in.
void TestDatabaseBackup::olderBackupsAreRestored_data() {
    QTest::addColumn<int>("version");
    for (const int version : {0, 1, 3, schema::kSchemaVersion - 1, schema::kSchemaVersion})
        QTest::addRow("version %d", version) << version;
}

void TestDatabaseBackup::olderBackupsAreRestored() {
    QFETCH(int, version);
    TestDatabase t;
    QVERIFY(addPair(t.db(), 1));
    QTemporaryDir stick;
    const QString file = QDir(stick.path()).filePath(QStringLiteral("old.sqlite"));
    {
        Database old(ConnectionSettings{ConnectionSettings::Backend::Sqlite, {}, {}, {}, file, {}});
        QVERIFY_RESULT(old.open());
        if (version == schema::kSchemaVersion) {
            QVERIFY_RESULT(old.createSqliteSchemaIfEmpty());
        } else {
            QVERIFY_RESULT(old.executeScript(testsupport::legacyFixture(QStringLiteral("sqlite"))));
            if (version > 0) {
                const Result<SchemaStatus> status = prepareSchema(old, {}, version);
                QVERIFY_RESULT(status);
                QCOMPARE(status->version, version);
            }
        }
        old.close();
    }
    DatabaseBackup backup(t.settings().database);
    const Result<sqlitecopy::Contents> shown = backup.inspect(file);
    QVERIFY_RESULT(shown);
    QCOMPARE(shown->schemaVersion, version);
    resetCurrentDb();
    QVERIFY_RESULT(backup.restore(testsupport::kManager, file));
    Database reopened(t.settings());
    QVERIFY_RESULT(reopened.open());
    QCOMPARE(reopened.GetFirstValue(QStringLiteral("select {版本} from {数据库版本}")).text(),
             QString::number(schema::kSchemaVersion));
    QCOMPARE(count(reopened, QStringLiteral("车辆信息")), shown->cars);
}

// A stop at any moment, the copy of the chosen file, its checks or the replacement itself,
// leaves the database as it was and nothing behind.
void TestDatabaseBackup::cancelledRestoreLeavesTheDatabase_data() {
    QTest::addColumn<double>("stopAt");  // at that share of the calls a whole restore makes
    for (const double share : {0.0, 0.2, 0.4, 0.6, 0.8, 0.95})
        QTest::addRow("%.2f", share) << share;
}

void TestDatabaseBackup::cancelledRestoreLeavesTheDatabase() {
    QFETCH(double, stopAt);
    TestDatabase t;
    auto fill = [&](int from) { return addPairs(t.db(), from, 1500); };
    QVERIFY(fill(0));
    DatabaseBackup backup(t.settings().database);
    const Result<QString> copy = backup.backupNow();
    QVERIFY_RESULT(copy);
    // A whole restore first, to learn how often its progress is asked.
    QVERIFY(fill(5000));
    int whole = 0;
    QVERIFY_RESULT(backup.restore(testsupport::kManager, *copy, nullptr,
                                  [&](int, int) { return ++whole > 0; }));
    QVERIFY(whole > 10);
    QVERIFY(fill(5000));
    QCOMPARE(count(t.db(), QStringLiteral("车辆信息")), 3000);
    for (const QString& kept : restoreLeftovers(backup.folderPath()))
        QVERIFY(QFile::remove(QDir(backup.folderPath()).filePath(kept)));

    const int stopCall = 1 + int(stopAt * whole);
    int calls = 0;
    const Result<> restored = backup.restore(testsupport::kManager, *copy, nullptr,
                                             [&](int, int) { return ++calls < stopCall; });
    QVERIFY(calls >= stopCall);  // a stop asked as a copy completes comes at the next call
    QVERIFY(!restored);
    QCOMPARE(restored.failure().text, sqlitecopy::kCancelled);
    QCOMPARE(count(t.db(), QStringLiteral("车辆信息")), 3000);
    QVERIFY_RESULT(sqlitecopy::checkIntegrity(t.settings().database));
    QCOMPARE(restoreLeftovers(backup.folderPath()), QStringList());
}

// A restore killed in the middle leaves its scratch folder with a whole copy of the backup; the
// next backup removes it.
void TestDatabaseBackup::killedRestoreIsCleanedUpByTheNextBackup() {
    TestDatabase t;
    QVERIFY(addPairs(t.db(), 0, 300));
    DatabaseBackup backup(t.settings().database);
    const Result<QString> copy = backup.backupNow();
    QVERIFY_RESULT(copy);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Killed once the chosen file is copied into the scratch folder and its check is running.
        int calls = 0;
        const Result<> restored =
            backup.restore(testsupport::kManager, *copy, nullptr, [&](int done, int total) {
                if (total == 0 && ++calls > 1) ::raise(SIGKILL);
                return done >= 0;
            });
        ::_exit(restored ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QStringList left =
        QDir(backup.folderPath())
            .entryList({QStringLiteral("restore-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(left.size(), 1);
    QVERIFY(QFileInfo(QDir(backup.folderPath()).filePath(left.first() + "/backup.sqlite")).size() >
            0);

    QVERIFY_RESULT(backup.backupNow());
    QCOMPARE(restoreLeftovers(backup.folderPath()), QStringList());
}

// Only what a restore of ours made is removed: our name, our folder with our regular files, no
// link followed, and no folder a restore under way holds (here or at another desk).
void TestDatabaseBackup::staleScratchFoldersOnlyOurs() {
    QTemporaryDir parent;
    const QDir dir(parent.path());
    QTemporaryDir elsewhere;
    writeFile(QDir(elsewhere.path()).filePath(QStringLiteral("keep.sqlite")), "data");
    auto folder = [&](const QString& name, const QStringList& files) {
        QVERIFY(dir.mkdir(name));
        for (const QString& f : files) writeFile(dir.filePath(name + QLatin1Char('/') + f), "x");
    };
    folder(QStringLiteral("restore-Ab12Cd"),
           {QStringLiteral("backup.sqlite"), QStringLiteral("backup.sqlite-journal")});
    folder(QStringLiteral("restore-Zz99zz"), {});
    folder(QStringLiteral("restore-notours1"), {QStringLiteral("backup.sqlite")});
    folder(QStringLiteral("holiday-Ab12Cd"), {QStringLiteral("photo.jpg")});
    folder(QStringLiteral("restore-Link01"), {});
    QVERIFY(QFile::link(QDir(elsewhere.path()).filePath(QStringLiteral("keep.sqlite")),
                        dir.filePath(QStringLiteral("restore-Link01/backup.sqlite"))));
    folder(QStringLiteral("restore-Sub001"), {});
    QVERIFY(dir.mkdir(QStringLiteral("restore-Sub001/inner")));
    QVERIFY(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("restore-Dir001"))));
    const ScratchFolder inUse(parent.path());
    QVERIFY(inUse.valid());
    writeFile(inUse.filePath(QStringLiteral("backup.sqlite")), "being checked");

    ScratchFolder::removeStale(parent.path());
    QStringList left = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString inUseName =
        QFileInfo(QFileInfo(inUse.filePath(QStringLiteral("x"))).path()).fileName();
    QVERIFY(left.removeOne(inUseName));
    left.sort();
    QCOMPARE(left, (QStringList{"holiday-Ab12Cd", "restore-Dir001", "restore-Link01",
                                "restore-Sub001", "restore-notours1"}));
    QVERIFY(QFileInfo::exists(QDir(elsewhere.path()).filePath(QStringLiteral("keep.sqlite"))));
    QVERIFY(QFileInfo::exists(inUse.filePath(QStringLiteral("backup.sqlite"))));
}

// The copy is its owner's from the moment it exists: made 0600 by its create (whatever the
// umask), its mode never changed while it fills.
void TestDatabaseBackup::backupFileIsPrivateFromItsFirstByte() {
    TestDatabase t;
    QVERIFY(addPairs(t.db(), 0, 300));
    QTemporaryDir stick;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(stick.path()).constData(),
                                IN_CREATE | IN_ATTRIB | IN_MODIFY) >= 0);
    const mode_t mask = ::umask(0);
    DatabaseBackup backup(t.settings().database,
                          [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0)); });
    int partialMode = -1;
    const Result<QString> copy = backup.backupTo(stick.path(), [&](int, int) {
        if (partialMode < 0)
            partialMode =
                modeOf(QDir(stick.path())
                           .filePath(QStringLiteral("carrental-20260302-090000.sqlite.partial")));
        return true;
    });
    ::umask(mask);
    QVERIFY_RESULT(copy);
    QCOMPARE(partialMode, 0600);
    QCOMPARE(modeOf(*copy), 0600);

    // The partial's events until its first write: created, then written, never a mode change.
    QStringList events;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + e->len;
            if (!e->len || !QByteArray(e->name).endsWith(".partial")) continue;
            events << (e->mask & IN_CREATE ? "create" : e->mask & IN_ATTRIB ? "attrib" : "write");
        }
    }
    ::close(watch);
    QVERIFY2(events.size() >= 2, qPrintable(events.join(' ')));
    QCOMPARE(events.mid(0, 2), (QStringList{"create", "write"}));
}

// Whatever is already at the copy's path (another account's file, a link to somewhere else, a
// dangling link) is neither replaced nor followed: the backup is refused and it stays as it was.
void TestDatabaseBackup::backupRefusesWhatIsPlantedAtItsPath_data() {
    QTest::addColumn<QString>("planted");
    QTest::newRow("a file") << "file";
    QTest::newRow("a link to a file") << "link";
    QTest::newRow("a dangling link") << "dangling";
}

void TestDatabaseBackup::backupRefusesWhatIsPlantedAtItsPath() {
    QFETCH(QString, planted);
    TestDatabase t;
    QVERIFY(addPair(t.db(), 1));
    QTemporaryDir stick;
    QTemporaryDir elsewhere;
    const QString partial =
        QDir(stick.path()).filePath(QStringLiteral("carrental-20260302-090000.sqlite.partial"));
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("target"));
    if (planted == QLatin1String("file")) {
        writeFile(partial, "planted");
    } else {
        if (planted == QLatin1String("link")) writeFile(target, "planted");
        QVERIFY(QFile::link(target, partial));
    }
    DatabaseBackup backup(t.settings().database,
                          [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0)); });
    const Result<QString> copy = backup.backupTo(stick.path());
    QVERIFY(!copy);
    QVERIFY2(copy.failure().text.contains(QStringLiteral("已有同名的文件或链接")),
             qPrintable(copy.failure().text));
    QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(partial).fileName()});
    if (planted == QLatin1String("file")) {
        QFile f(partial);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("planted"));
    } else {
        QCOMPARE(QFileInfo(partial).symLinkTarget(), target);
        QFile f(target);
        QCOMPARE(f.exists(), planted == QLatin1String("link"));
        if (f.exists()) {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("planted"));
        }
    }
}

QTEST_GUILESS_MAIN(TestDatabaseBackup)
#include "TestDatabaseBackup.moc"
