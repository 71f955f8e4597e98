#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "data/ConnectionSetup.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "data/UserPrompts.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

using namespace settings;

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

    void emptyUserAsksForAllFourAndAFailureEmptiesTheUser() {
        writeServerSettings(QString());
        m_prompts.queueInput(QStringLiteral("clerk;x"));
        m_prompts.queueInput(QStringLiteral("secret"));
        m_prompts.queueInput(QStringLiteral("127.0.0.1,1"));
        m_prompts.queueInput(QStringLiteral("租车"));
        auto db = openDatabaseFromSettings(m_prompts);
        QVERIFY(!db->isOpen());

        const auto& shown = m_prompts.shown();
        QCOMPARE(shown.size(), 5);
        const QStringList prompts4{QStringLiteral("请输入您的sqlserver登陆的用户名!"),
                                   QStringLiteral("请输入您的sqlserver登陆的密码!"),
                                   QStringLiteral("请输入您的sqlserver所在的机器名!"),
                                   QStringLiteral("请输入您的sqlserver数据库!")};
        const QStringList offered{QStringLiteral("sa"), QString(), QStringLiteral("(local)"),
                                  QStringLiteral("汽车租赁")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(shown[i].text, prompts4[i]);
            QCOMPARE(shown[i].offered, offered[i]);
        }
        QVERIFY(!shown[4].question);  // the driver's own error text
        QVERIFY(!shown[4].text.isEmpty());

        QCOMPARE(ReadSetting(kSqlUser), QString());
        QCOMPARE(ReadSetting(kSqlServer), QStringLiteral("127.0.0.1,1"));
        QCOMPARE(ReadSetting(kSqlDatabase), QStringLiteral("租车"));
        QCOMPARE(ReadSetting(kSqlDriver), QStringLiteral("QPSQL"));
        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("secret"), "the password must not be stored in clear");
    }

    void cancelInTheFirstPromptAsksAgainNextTime() {
        writeServerSettings(QString());
        for (int i = 0; i < 4; ++i) m_prompts.queueCancel();
        QVERIFY(!openDatabaseFromSettings(m_prompts)->isOpen());
        QCOMPARE(ReadSetting(kSqlUser), QString());
        m_prompts.clear();
        QVERIFY(!openDatabaseFromSettings(m_prompts)->isOpen());
        QCOMPARE(m_prompts.shown().first().text,
                 QStringLiteral("请输入您的sqlserver登陆的用户名!"));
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
};

QTEST_GUILESS_MAIN(TestConnectionSetup)
#include "TestConnectionSetup.moc"
