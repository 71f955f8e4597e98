// The schema check and the upgrade as the connection set-up runs them, before the login: what
// the clerk is told, and that a refused database stays closed.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "data/ConnectionSetup.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "data/Settings.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

using namespace settings;

class TestSchemaAtConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_programDir;
    ScriptedPrompts m_prompts;

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    void init() {
        m_programDir = std::make_unique<QTemporaryDir>();
        setAppDir(m_programDir->path());
        QFile::remove(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                          .filePath(kFileName));
        m_prompts.clear();
    }

    // A new database starts at the version the steps lead to, and every step has its script in
    // each dialect, built in and shipped.
    void stepsAndBaseScriptsAgree() {
        const QList<UpgradeStep>& steps = upgradeSteps();
        QVERIFY(!steps.isEmpty());
        for (int i = 0; i < steps.size(); ++i) QCOMPARE(steps[i].version, i + 1);
        QCOMPARE(steps.last().version, schema::kSchemaVersion);
        for (const char* dialect : {"sqlite", "postgresql", "mssql"}) {
            const QString name = QString::fromLatin1(dialect);
            for (const UpgradeStep& step : steps) {
                const QString script = upgradeScriptName(step.version, name);
                QVERIFY2(!upgradeScriptText(step.version, name).isEmpty(), qPrintable(script));
                QVERIFY2(QFile::exists(QStringLiteral(CARRENTAL_SOURCE_DIR "/") + script),
                         qPrintable(script));
            }
            QFile base(QStringLiteral(CARRENTAL_SOURCE_DIR "/schema/%1.sql").arg(name));
            QVERIFY(base.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(base.readAll());
            const QString quoted =
                name == QLatin1String("mssql") ? QStringLiteral("[%1]") : QStringLiteral("\"%1\"");
            const QString insert =
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                    .arg(quoted.arg(schema::kVersionTable), quoted.arg(schema::kVersionColumn))
                    .arg(schema::kSchemaVersion);
            QVERIFY2(text.contains(insert), qPrintable(base.fileName()));
        }
    }

    // The program sends a step's statements one by one, as split at ";": each must be whole on
    // its own, its parentheses closed and a BEGIN with its END (SQL Server sees no batch).
    void everyStepStatementIsWhole() {
        static const QRegularExpression quoted(
            QStringLiteral("'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]"));
        static const QRegularExpression begin(QStringLiteral("\\bBEGIN\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression end(QStringLiteral("\\bEND\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        QStringList broken;
        for (const char* dialect : {"sqlite", "postgresql", "mssql"}) {
            const QString name = QString::fromLatin1(dialect);
            for (const UpgradeStep& step : upgradeSteps()) {
                for (QString statement : splitSqlScript(upgradeScriptText(step.version, name))) {
                    const QString original = statement;
                    statement.remove(quoted);
                    if (statement.count(QLatin1Char('(')) != statement.count(QLatin1Char(')')) ||
                        statement.count(begin) != statement.count(end))
                        broken << upgradeScriptName(step.version, name) + QStringLiteral(": ") +
                                      original;
                }
            }
        }
        QCOMPARE(broken.join(QStringLiteral("\n\n")), QString());
    }

    void shopDatabaseAtConnection_data() {
        QTest::addColumn<QStringList>("afterwards");  // run on the legacy file before the start
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("told");  // texts the one message contains
        QTest::newRow("legacy file is upgraded")
            << QStringList() << true
            << QStringList{QStringLiteral("京A10003"), QStringLiteral("20080306093000")};
        QTest::newRow("missing table stops the start")
            << QStringList{QStringLiteral("drop table 会员类型信息")} << false
            << QStringList{QStringLiteral("表 会员类型信息"), QStringLiteral("schema/sqlite.sql")};
        QTest::newRow("newer database is refused")
            << QStringList{QStringLiteral("create table 数据库版本 (版本 integer)"),
                           QStringLiteral("insert into 数据库版本 values (%1)")
                               .arg(schema::kSchemaVersion + 1)}
            << false
            << QStringList{QStringLiteral("版本 %1").arg(schema::kSchemaVersion + 1),
                           QStringLiteral("版本 %1").arg(schema::kSchemaVersion)};
    }

    void shopDatabaseAtConnection() {
        QFETCH(QStringList, afterwards);
        QFETCH(bool, opens);
        QFETCH(QStringList, told);
        const QString file = QDir(m_programDir->path()).filePath(QStringLiteral("shop.sqlite"));
        {
            ConnectionSettings s;
            s.database = file;
            Database legacy(s);
            QVERIFY_RESULT(legacy.open());
            QFile fixture(
                QStringLiteral(CARRENTAL_SOURCE_DIR "/tests/data/legacy/legacy-sqlite.sql"));
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            QVERIFY_RESULT(legacy.executeScript(QString::fromUtf8(fixture.readAll())));
            for (const QString& statement : afterwards)
                QVERIFY_RESULT(legacy.executeScript(statement));
        }
        QVERIFY_RESULT(WriteSetting(kSqlDriver, QStringLiteral("QSQLITE")));
        QVERIFY_RESULT(WriteSetting(kSqlDatabase, file));

        auto db = openDatabaseFromSettings(m_prompts);
        QCOMPARE(m_prompts.shown().size(), 1);
        const QString text = m_prompts.shown().first().text;
        for (const QString& part : told) QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(db->isOpen(), opens);
        QCOMPARE(db->isRefused(), !opens);
        QCOMPARE(ReadSetting(kSqlDatabase), file);
        if (opens) {
            QCOMPARE(db->GetFirstValue(QStringLiteral("select {版本} from {数据库版本}")).text(),
                     QString::number(schema::kSchemaVersion));
            return;
        }
        // Nothing reaches the refused database, not even by reconnecting.
        const Result<> write = db->ExeSql(QStringLiteral("delete from {车辆信息}"));
        QVERIFY(!write);
        QCOMPARE(write.failure().text, text);
        QVERIFY(!db->beginTransaction());
        QVERIFY(!db->isOpen());
        db.reset();
        ConnectionSettings s;
        s.database = file;
        Database check(s);
        QVERIFY_RESULT(check.open());
        QCOMPARE(check.GetFirstValue(QStringLiteral("select count(*) from {车辆信息}")).text(),
                 QStringLiteral("3"));
    }
};

QTEST_GUILESS_MAIN(TestSchemaAtConnection)
#include "TestSchemaAtConnection.moc"
