#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "data/ConnectionSetup.h"
#include "data/Database.h"
#include "data/GroupMembers.h"
#include "data/IniFile.h"
#include "data/Settings.h"
#include "data/UserPrompts.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"
#include "util/ProcessControl.h"

using namespace settings;

namespace {
int g_accountWalks = 0;
}

// The account list as a network directory that does not enumerate gives it: nobody. Counted, as
// nothing of the program may walk it.
extern "C" struct passwd* getpwent() {
    ++g_accountWalks;
    return nullptr;
}

class TestConnectionSetup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_programDir;
    ScriptedPrompts m_prompts;

    void writeServerSettings(const QString& user) {
        QVERIFY_RESULT(WriteSetting(kSqlDriver, QStringLiteral("QPSQL")));
        QVERIFY_RESULT(WriteSetting(kUseKeychain, QStringLiteral("0")));
        QVERIFY_RESULT(WriteSetting(kSqlUser, user));
        // Nothing listens there.
        QVERIFY_RESULT(WriteSetting(kSqlServer, QStringLiteral("127.0.0.1,1")));
        QVERIFY_RESULT(WriteSetting(kSqlDatabase, QStringLiteral("stored")));
    }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    void init() {
        m_programDir = std::make_unique<QTemporaryDir>();
        setAppDir(m_programDir->path());
        QFile::remove(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                          .filePath(kFileName));
        m_prompts.clear();
    }

    static int modeOf(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
        return int(st.st_mode & 07777);
    }

    void writeRaw(const QByteArray& content) {
        QFile f(AppDir() + kFileName);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    void firstStartCreatesTheEmbeddedDatabase() {
        auto db = openDatabaseFromSettings(m_prompts);
        // No prompts for the embedded database, and no error.
        QVERIFY2(m_prompts.shown().isEmpty(), qPrintable(m_prompts.shown().value(0).text));
        QVERIFY(db->isOpen());
        QCOMPARE(settingsFilePath(), AppDir() + kFileName);
        QCOMPARE(ReadSetting(kSqlDriver), QStringLiteral("QSQLITE"));
        const QString file = ReadSetting(kSqlDatabase);
        QVERIFY(file.startsWith(dataDirectory()));
        QVERIFY(QFileInfo::exists(file));
        for (const char* table :
             {"车辆信息", "管理员信息", "会员类型信息", "客户信息", "汽车租赁信息", "租赁模式"})
            QVERIFY2(db->handle().tables().contains(QString::fromUtf8(table)), table);
        QCOMPARE(db->GetFirstValue(QStringLiteral("select count(*) from {租赁模式}")).number(),
                 3.0);
        QCOMPARE(db->GetFirstValue(QStringLiteral("select count(*) from {vFind}")).number(), 0.0);

        // A second start finds its database again and leaves the data alone.
        QVERIFY(db->ExeSql(QStringLiteral("insert into {管理员信息} ({名称}) values (?)"),
                           {QStringLiteral("a")}));
        db.reset();
        auto again = openDatabaseFromSettings(m_prompts);
        QCOMPARE(again->GetFirstValue(QStringLiteral("select count(*) from {管理员信息}")).number(),
                 1.0);
    }

    void unwritableProgramDirectoryUsesTheUserConfigDirectory() {
        setAppDir(QStringLiteral("/proc"));  // not even root can create a file there
        const QString expected =
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                .filePath(kFileName);
        QCOMPARE(settingsFilePath(), expected);
        auto db = openDatabaseFromSettings(m_prompts);
        QVERIFY2(m_prompts.shown().isEmpty(), qPrintable(m_prompts.shown().value(0).text));
        QVERIFY(db->isOpen());
        QVERIFY(QFileInfo::exists(expected));
        QFile::remove(expected);
    }

    // A settings file that cannot be written is told once, naming it, and what would have been
    // stored is still used for this run.
    void unwritableSettingsFileIsReportedOnce() {
        // A link to a place nobody, root included, can create a file in: the file counts as
        // missing, and every write to it fails.
        const QString path = AppDir() + kFileName;
        QVERIFY(QFile::link(QStringLiteral("/proc/carrental/UserDefault.ini"), path));
        QCOMPARE(settingsFilePath(), path);
        auto db = openDatabaseFromSettings(m_prompts);
        QCOMPARE(m_prompts.shown().size(), 1);
        const QString told = m_prompts.shown().first().text;
        QVERIFY2(told.contains(path), qPrintable(told));
        QVERIFY(!m_prompts.shown().first().question);
        QVERIFY(db->isOpen());  // the embedded database all the same
        QCOMPARE(db->settings().database, QDir(dataDirectory()).filePath("carrental.sqlite"));
        QVERIFY(!QFileInfo::exists(path));
    }

    // The prompts name the server kind in use, and after a failed connection they offer what
    // was typed rather than the fixed values.
    void emptyUserAsksForAllFourAndAFailureEmptiesTheUser_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("odbcDriver");
        QTest::addColumn<QString>("kind");
        QTest::newRow("QPSQL") << "QPSQL" << QString() << "PostgreSQL";
        QTest::newRow("psqlODBC") << "QODBC"
                                  << "PostgreSQL Unicode"
                                  << "PostgreSQL";
        QTest::newRow("SQL Server") << "QODBC"
                                    << "FreeTDS"
                                    << "sqlserver";
    }
    void emptyUserAsksForAllFourAndAFailureEmptiesTheUser() {
        QFETCH(QString, driver);
        QFETCH(QString, odbcDriver);
        QFETCH(QString, kind);
        writeServerSettings(QString());
        QVERIFY_RESULT(WriteSetting(kSqlDriver, driver));
        QVERIFY_RESULT(WriteSetting(kOdbcDriver, odbcDriver));
        m_prompts.queueInput(QStringLiteral("clerk;x"));
        m_prompts.queueInput(QStringLiteral("secret"));
        m_prompts.queueInput(QStringLiteral("127.0.0.1,1"));
        m_prompts.queueInput(QStringLiteral("租车"));
        auto db = openDatabaseFromSettings(m_prompts);
        QVERIFY(!db->isOpen());

        const auto& shown = m_prompts.shown();
        QCOMPARE(shown.size(), 5);
        const QStringList prompts4{QStringLiteral("请输入您的%1登陆的用户名!").arg(kind),
                                   QStringLiteral("请输入您的%1登陆的密码!").arg(kind),
                                   QStringLiteral("请输入您的%1所在的机器名!").arg(kind),
                                   QStringLiteral("请输入您的%1数据库!").arg(kind)};
        // Nothing was tried yet: "sa", then the file's own server and database.
        const QStringList offered{QStringLiteral("sa"), QString(), QStringLiteral("127.0.0.1,1"),
                                  QStringLiteral("stored")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(shown[i].text, prompts4[i]);
            QCOMPARE(shown[i].offered, offered[i]);
        }
        QVERIFY(!shown[4].question);  // the driver's own error text
        QVERIFY(!shown[4].text.isEmpty());

        QCOMPARE(ReadSetting(kSqlUser), QString());
        QCOMPARE(ReadSetting(kSqlServer), QStringLiteral("127.0.0.1,1"));
        QCOMPARE(ReadSetting(kSqlDatabase), QStringLiteral("租车"));
        QCOMPARE(ReadSetting(kSqlDriver), driver);
        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("secret"), "the password must not be stored in clear");

        m_prompts.clear();
        QVERIFY(!openDatabaseFromSettings(m_prompts)->isOpen());
        const QStringList offeredAgain{QStringLiteral("clerk;x"), QString(),
                                       QStringLiteral("127.0.0.1,1"), QStringLiteral("租车")};
        QCOMPARE(m_prompts.shown().size(), 5);
        for (int i = 0; i < 4; ++i) QCOMPARE(m_prompts.shown()[i].offered, offeredAgain[i]);
    }

    void cancelInTheFirstPromptAsksAgainNextTime() {
        writeServerSettings(QString());
        for (int i = 0; i < 4; ++i) m_prompts.queueCancel();
        QVERIFY(!openDatabaseFromSettings(m_prompts)->isOpen());
        QCOMPARE(ReadSetting(kSqlUser), QString());
        m_prompts.clear();
        QVERIFY(!openDatabaseFromSettings(m_prompts)->isOpen());
        QCOMPARE(m_prompts.shown().first().text,
                 QStringLiteral("请输入您的PostgreSQL登陆的用户名!"));
    }

    void failingConnectionWithAStoredUserKeepsTheOtherKeys() {
        writeServerSettings(QStringLiteral("clerk"));
        QVERIFY_RESULT(WriteSetting(kSqlPassword, QStringLiteral("old;secret")));
        QVERIFY(!openDatabaseFromSettings(m_prompts)->isOpen());
        QCOMPARE(m_prompts.shown().size(), 1);  // the stored password is used: no prompt
        QCOMPARE(ReadSetting(kSqlUser), QString());
        QCOMPARE(ReadSetting(kSqlPassword), QStringLiteral("old;secret"));
        QCOMPARE(ReadSetting(kSqlServer), QStringLiteral("127.0.0.1,1"));
        QCOMPARE(ReadSetting(kSqlDatabase), QStringLiteral("stored"));
    }
    // Customers' ID-card numbers and the administrators' hashes are for the shop's account
    // alone: the folder, the file and its -wal and -shm, new or found wider.
    void embeddedDatabaseFilesArePrivate() {
        const mode_t oldMask = ::umask(022);
        auto db = openDatabaseFromSettings(m_prompts);
        QVERIFY(db->isOpen());
        QVERIFY(db->ExeSql(QStringLiteral("insert into {管理员信息} ({名称}) values (?)"),
                           {QStringLiteral("a")}));
        const QString file = db->settings().database;
        QCOMPARE(modeOf(dataDirectory()), 0700);
        for (const QString& name : {file, file + "-wal", file + "-shm"})
            QCOMPARE(modeOf(name), 0600);

        db.reset();
        for (const QString& name : {file, file + "-wal", file + "-shm"})
            QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Read where it is: dataDirectory() would tighten it itself.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
        db = openDatabaseFromSettings(m_prompts);
        QVERIFY(db->isOpen());
        QCOMPARE(modeOf(folder), 0700);
        for (const QString& name : {file, file + "-wal", file + "-shm"})
            if (QFileInfo::exists(name)) QCOMPARE(modeOf(name), 0600);
        ::umask(oldMask);
    }

    // A file that another account may have written, or that cannot be read, stops the program
    // with its name and why; it is neither used nor taken for a missing file.
    void settingsFileThatMayNotBeUsedStops_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner");      // -1: ours
        QTest::addColumn<QString>("group");  // empty: ours
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("group-writable, another account's group")
            << 0664 << -1 << "nogroup" << false << QStringList{"0664", "rw-rw-r--"};
        QTest::newRow("group-writable, a group without members")
            << 0664 << -1 << "staff" << false << QStringList{"0664"};
        QTest::newRow("group-writable, a group listing another account")
            << 0664 << -1 << "ssl-cert" << false << QStringList{"0664"};
        QTest::newRow("world-writable") << 0646 << -1 << "" << false << QStringList{"0646"};
        QTest::newRow("world-writable, the owner's own group")
            << 0666 << -1 << "" << false << QStringList{"0666"};
        QTest::newRow("another owner")
            << 0644 << 65534 << "" << false << QStringList{"nobody", "0644"};
        QTest::newRow("a folder") << 0700 << -1 << "" << true << QStringList{"文件夹"};
    }
    void settingsFileThatMayNotBeUsedStops() {
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(QString, group);
        QFETCH(bool, directory);
        QFETCH(QStringList, told);
        const QString path = AppDir() + kFileName;
        const QByteArray content =
            "[UserDefault]\r\nSqlDriver=QODBC\r\nSqlOdbcDriver=/tmp/planted.so\r\n";
        if (directory)
            QVERIFY(QDir().mkpath(path));
        else
            writeRaw(content);
        if (!group.isEmpty()) {
            const struct group* gr = ::getgrnam(group.toLocal8Bit().constData());
            if (!gr) QSKIP("no such group on this machine");
            if (::chown(QFile::encodeName(path).constData(), uid_t(-1), gr->gr_gid) != 0)
                QSKIP("giving a file to another group needs root");
        }
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        if (owner >= 0) {
            if (::geteuid() != 0) QSKIP("giving a file to another account needs root");
            QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(owner), gid_t(-1)), 0);
        }

        const int exits = testsupport::processRecord().exits;
        auto db = openDatabaseFromSettings(m_prompts);
        QVERIFY(!db->isOpen());
        QCOMPARE(testsupport::processRecord().exits, exits + 1);
        QCOMPARE(testsupport::processRecord().lastExitCode, 1);
        QCOMPARE(m_prompts.shown().size(), 1);
        const QString text = m_prompts.shown().first().text;
        QVERIFY2(text.contains(path), qPrintable(text));
        for (const QString& part : told) QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(checkSettingsFile().failure().text, text);
        if (!directory) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
        QDir(path).removeRecursively();
        QFile::remove(path);
    }

    // What is at the settings name is what is checked and read: a link there is not followed
    // (its target may pass the check and be swapped before it is read), and a pipe is refused at
    // once rather than waited on.
    void settingsFileOfAnotherKindStops_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("a link to a file of the owner's") << "link" << "链接";
        QTest::newRow("a named pipe") << "pipe" << "不是普通文件";
        QTest::newRow("a file far larger than settings") << "huge" << "文件过大";
    }
    void settingsFileOfAnotherKindStops() {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        const QString path = AppDir() + kFileName;
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("planted.ini"));
        const QByteArray content =
            "[UserDefault]\r\nSqlDriver=QODBC\r\nSqlOdbcDriver=/tmp/planted.so\r\n";
        if (kind == QStringLiteral("link")) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
            f.close();
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QVERIFY(QFile::link(target, path));
        } else if (kind == QStringLiteral("huge")) {
            // Settings a driver would take, buried in more text than any settings file holds.
            QByteArray huge = "[UserDefault]\r\nSqlDriver=QSQLITE\r\n";
            while (huge.size() <= IniFile::kMaxFileBytes) huge += "; 备注\r\n";
            writeRaw(huge);
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }

        const int exits = testsupport::processRecord().exits;
        auto db = openDatabaseFromSettings(m_prompts);
        QVERIFY(!db->isOpen());
        QCOMPARE(testsupport::processRecord().exits, exits + 1);
        QCOMPARE(m_prompts.shown().size(), 1);
        const QString text = m_prompts.shown().first().text;
        QVERIFY2(text.contains(path) && text.contains(told), qPrintable(text));
        QCOMPARE(checkSettingsFile().failure().text, text);
        QVERIFY(ReadSetting(kSqlDriver).isEmpty());
        QVERIFY(!WriteSetting(kSqlDriver, QStringLiteral("QSQLITE")));
        if (kind == QStringLiteral("link")) {
            QCOMPARE(QFileInfo(path).symLinkTarget(), target);
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
        QFile::remove(path);
    }

    // Written by the user's own editor under a umask of 002: group-writable, in the owner's own
    // private group, which gives nobody else the right to write it. Judged from the owner's and
    // the group's own entries, never by walking every account.
    void settingsFileInTheOwnersOwnGroupIsUsed_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0664") << 0664;
        QTest::newRow("0620") << 0620;
    }
    void settingsFileInTheOwnersOwnGroupIsUsed() {
        QFETCH(int, mode);
        const struct passwd* me = ::getpwuid(::geteuid());
        const struct group* own = ::getgrgid(me->pw_gid);
        if (!own || qstrcmp(own->gr_name, me->pw_name) != 0 ||
            (own->gr_mem[0] && (qstrcmp(own->gr_mem[0], me->pw_name) != 0 || own->gr_mem[1])))
            QSKIP("this account has no private group of its own");
        const QString path = AppDir() + kFileName;
        writeRaw("[UserDefault]\r\nSqlDriver=QSQLITE\r\nShopName=青桐\r\n");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), me->pw_gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        const int walks = g_accountWalks;
        QVERIFY_RESULT(checkSettingsFile());
        QCOMPARE(g_accountWalks, walks);
        QCOMPARE(ReadSetting(QStringLiteral("ShopName")), QStringLiteral("青桐"));
        QFile::remove(path);
    }

    // Debian's OpenSSH rule for a group-writable file: the owner's primary group, named after
    // the owner, listing nobody else. A group that lists the owner alone may still be another
    // account's primary group, which only a walk of every account would show.
    void onlyTheOwnersGroupCounts_data() {
        QTest::addColumn<QString>("groupName");  // of group 1000
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("ownerName");  // of account 1000, whose primary group is 1000
        QTest::addColumn<int>("gid");            // the file's group
        QTest::addColumn<bool>("ownersAlone");
        QTest::newRow("the owner's private group")
            << "alice" << QStringList() << "alice" << 1000 << true;
        QTest::newRow("listing the owner alone")
            << "alice" << QStringList{"alice"} << "alice" << 1000 << true;
        QTest::newRow("another account listed")
            << "alice" << QStringList{"alice", "bob"} << "alice" << 1000 << false;
        QTest::newRow("the owner's primary group, named otherwise")
            << "users" << QStringList() << "alice" << 1000 << false;
        QTest::newRow("named after the owner, not the owner's primary group")
            << "alice" << QStringList{"alice"} << "alice" << 1001 << false;
        QTest::newRow("an unknown owner") << "" << QStringList() << "" << 1000 << false;
    }
    void onlyTheOwnersGroupCounts() {
        QFETCH(QString, groupName);
        QFETCH(QStringList, listed);
        QFETCH(QString, ownerName);
        QFETCH(int, gid);
        QFETCH(bool, ownersAlone);
        QCOMPARE(isOwnersPrivateGroup({groupName, listed}, gid_t(gid), {ownerName, 1000}),
                 ownersAlone);
    }

    // Whether a new settings file may go to the program directory is tried by creating a file
    // there: never through a name planted to point at somebody's file.
    void writeProbeDoesNotFollowAPlantedLink() {
        QTemporaryDir elsewhere;
        const QString victim = QDir(elsewhere.path()).filePath("victim");
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        for (int attempt = 0; attempt < 4; ++attempt) {
            QVERIFY(QFile::link(victim, AppDir() + QStringLiteral(".carrental-write-test-%1-%2")
                                                       .arg(QCoreApplication::applicationPid())
                                                       .arg(attempt)));
        }
        QVERIFY(QFile::link(victim, AppDir() + ".carrental-write-test"));
        QCOMPARE(settingsFilePath(), AppDir() + kFileName);
        QCOMPARE(QFileInfo(victim).size(), 7);
    }

    // The old installation's file names SQL Server by its four keys alone.
    void fourKeyFileMeansSqlServerOverOdbc() {
        writeRaw(
            "[UserDefault]\r\nSqlServer=127.0.0.1,1\r\nSqlDataBase=汽车租赁\r\n"
            "SqlUser=sa\r\nSqlPSW=pw\r\nUseKeychain=0\r\n");
        auto db = openDatabaseFromSettings(m_prompts);
        QVERIFY(!db->isOpen());  // nothing listens there
        QCOMPARE(db->backend(), ConnectionSettings::Backend::Odbc);
        QCOMPARE(db->settings().odbcDriver, QString());
        QVERIFY(composeOdbcConnectionString(db->settings()).startsWith("DRIVER={FreeTDS}"));
        QCOMPARE(db->settings().database, QStringLiteral("汽车租赁"));
    }

    void relativeSqlitePathIsBesideTheSettingsFile() {
        writeRaw("[UserDefault]\r\nSqlDriver=QSQLITE\r\nSqlDataBase=shop.sqlite\r\n");
        QTemporaryDir elsewhere;
        const QString before = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        auto db = openDatabaseFromSettings(m_prompts);
        QDir::setCurrent(before);
        QVERIFY(db->isOpen());
        QCOMPARE(db->settings().database, QDir(AppDir()).filePath("shop.sqlite"));
        QVERIFY(QFileInfo::exists(QDir(AppDir()).filePath("shop.sqlite")));
        QVERIFY(!QFileInfo::exists(QDir(elsewhere.path()).filePath("shop.sqlite")));
    }
};

QTEST_GUILESS_MAIN(TestConnectionSetup)
#include "TestConnectionSetup.moc"
