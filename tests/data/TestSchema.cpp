// A shop's existing database, checked at connection and brought up to date in numbered steps:
// the legacy fixture is what an administrator would have written (unquoted names on PostgreSQL,
// varchar(50) passwords, no unique indexes, views of its own, clear-text passwords, a car left
// "正常" while its contract is still "出租").
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "data/ConnectionSetup.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaCheck.h"
#include "data/SchemaUpgrade.h"
#include "data/Settings.h"
#include "shell/AdminAccounts.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"
#include "util/PasswordHash.h"

namespace {

// Every row of every table, as text, in key order.
QStringList allRows(Database& db) {
    return testsupport::tableRows(db, {{schema::kCars, schema::kId},
                                       {schema::kAdmins, schema::kId},
                                       {schema::kMemberTypes, schema::kId},
                                       {schema::kCustomers, schema::kId},
                                       {schema::kContracts, schema::kId},
                                       {schema::kRentalModes, schema::kRentalModes}});
}

// The catalogue: every object, column and index with its definition.
QStringList structure(Database& db) {
    const QString statement =
        db.dialect() == QLatin1String("sqlite")
            ? QStringLiteral(
                  "select type || ' ' || name || ' ' || coalesce(sql, '') from "
                  "sqlite_master order by type, name")
            : QStringLiteral(
                  "select indexname || ' ' || indexdef from pg_indexes where schemaname = "
                  "current_schema() union all select table_name || '.' || column_name || ' ' || "
                  "data_type || coalesce(character_maximum_length::text, '') from "
                  "information_schema.columns where table_schema = current_schema() order by 1");
    QStringList lines;
    const Result<Recordset> rs = db.OpenRecordset(statement);
    if (!rs) return {rs.failure().text};
    for (int r = 0; r < rs->recordCount(); ++r) lines << rs->value(r, 0).toString();
    return lines;
}

// What a database's tables are made of: each column ("表.列", in the table's order) with its
// type, NOT NULL and default; each index by name with its table, uniqueness, condition and
// columns; on PostgreSQL each rule (check, unique, exclusion, key) with its definition.
struct Shape {
    QStringList columns;
    QHash<QString, QString> columnDefinitions;
    QStringList indexes;
    QStringList rules;
};

Shape shapeOf(Database& db) {
    const bool sqlite = db.dialect() == QLatin1String("sqlite");
    const QString columns =
        sqlite
            ? QStringLiteral(
                  "select m.name || '.' || p.name, p.type || ' ' || p.\"notnull\" || ' ' || "
                  "coalesce(p.dflt_value, '') from sqlite_master m join pragma_table_info(m.name) "
                  "p where m.type = 'table' and m.name not like 'sqlite_%' order by m.name, p.cid")
            : QStringLiteral(
                  "select c.table_name || '.' || c.column_name, c.data_type || "
                  "coalesce(c.character_maximum_length::text, '') || ' ' || c.is_nullable || ' ' "
                  "|| coalesce(c.column_default, '') from information_schema.columns c join "
                  "information_schema.tables t on t.table_schema = c.table_schema and "
                  "t.table_name = c.table_name where c.table_schema = current_schema() and "
                  "t.table_type = 'BASE TABLE' order by c.table_name, c.ordinal_position");
    const QString indexes =
        sqlite
            ? QStringLiteral(
                  "select m.name || ': ' || m.tbl_name || ' ' || l.\"unique\" || ' ' || "
                  "l.partial || ' ' || coalesce((select group_concat(coalesce(i.name, '(expr)'), "
                  "',') from pragma_index_info(m.name) i), '') from sqlite_master m join "
                  "pragma_index_list(m.tbl_name) l on l.name = m.name where m.type = 'index' "
                  "order by 1")
            : QStringLiteral(
                  "select c.relname || ': ' || t.relname || ' ' || i.indisunique::int || ' ' || "
                  "(i.indpred is not null)::int || ' ' || array_to_string(array(select "
                  "coalesce(a.attname::text, '(expr)') from unnest(i.indkey::int2[]) with "
                  "ordinality k(attnum, pos) left join pg_attribute a on a.attrelid = t.oid and "
                  "a.attnum = k.attnum order by k.pos), ',') from pg_index i join pg_class c on "
                  "c.oid = i.indexrelid join pg_class t on t.oid = i.indrelid join pg_namespace "
                  "n on n.oid = t.relnamespace where n.nspname = current_schema() order by 1");
    Shape shape;
    const Result<Recordset> cols = db.OpenRecordset(columns);
    if (!cols) return {{cols.failure().text}, {}, {}, {}};
    for (int r = 0; r < cols->recordCount(); ++r) {
        shape.columns << cols->value(r, 0).toString();
        shape.columnDefinitions.insert(shape.columns.last(), cols->value(r, 1).toString());
    }
    const Result<Recordset> idx = db.OpenRecordset(indexes);
    if (!idx) return {{idx.failure().text}, {}, {}, {}};
    for (int r = 0; r < idx->recordCount(); ++r) shape.indexes << idx->value(r, 0).toString();
    if (!sqlite) {
        const Result<Recordset> rules = db.OpenRecordset(
            QStringLiteral("select conrelid::regclass::text || ' ' || contype::text || ' ' || "
                           "pg_get_constraintdef(oid) from pg_constraint where connamespace = "
                           "current_schema()::regnamespace order by 1"));
        if (!rules) return {{rules.failure().text}, {}, {}, {}};
        for (int r = 0; r < rules->recordCount(); ++r) shape.rules << rules->value(r, 0).toString();
    }
    return shape;
}

// The legacy fixture as an administrator who quoted every name would have written it: the names
// that PostgreSQL folds keep their case.
QString quotedLegacyFixture() {
    static const QRegularExpression folded(QStringLiteral("(?<![\\w\"])(车牌ID|客户ID|ID|EMAIL|vFind)(?![\\w\"])"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return testsupport::legacyFixture(QStringLiteral("postgresql"))
        .replace(folded, QStringLiteral("\"\\1\""));
}

// The command a shipped script's head gives for running it by hand: its own for a database
// created with unquoted names where it has one.
QString commandInHead(const QString& script, bool unquoted) {
    QFile file(QStringLiteral(CARRENTAL_SOURCE_DIR "/") + script);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString plain;
    QString forUnquoted;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("--   psql "))) plain = line.mid(5);
        if (line.startsWith(QLatin1String("--   sed "))) forUnquoted = line.mid(5);
    }
    return unquoted && !forUnquoted.isEmpty() ? forUnquoted : plain;
}

// Runs `command` as the administrator would, from the program's folder, on `database`.
QString runByHand(QString command, const QString& database) {
    command.replace(QStringLiteral(" -d 汽车租赁 "), QStringLiteral(" -d '%1' ").arg(database));
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), testsupport::testSetting("CARRENTAL_TEST_PGHOST"));
    env.insert(QStringLiteral("PGPORT"), testsupport::testSetting("CARRENTAL_TEST_PGPORT"));
    env.insert(QStringLiteral("PGUSER"), testsupport::testSetting("CARRENTAL_TEST_PGUSER"));
    shell.setProcessEnvironment(env);
    shell.setWorkingDirectory(QStringLiteral(CARRENTAL_SOURCE_DIR));
    shell.start(QStringLiteral("/bin/bash"),
                {QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"), command});
    if (!shell.waitForFinished(60000)) return command + QStringLiteral(": did not finish");
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return command + QStringLiteral(": ") + QString::fromUtf8(shell.readAllStandardError());
    return {};
}

}  // namespace

class TestSchema : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_test;
    QTemporaryDir m_dir;
    QStringList m_progress;

    Database& db() { return CurrentDb(); }

    // The test database emptied and filled from the legacy fixture, its names unquoted on
    // PostgreSQL unless `quoted`.
    void loadLegacy(bool quoted = false) {
        m_test = std::make_unique<TestDatabase>();
        if (!m_test->isServer()) {
            ConnectionSettings s;
            s.database =
                m_dir.filePath(QStringLiteral("legacy-%1.sqlite")
                                   .arg(QString::fromLatin1(QTest::currentTestFunction())));
            QFile::remove(s.database);
            auto legacy = std::make_unique<Database>(s);
            QVERIFY_RESULT(legacy->open());
            QVERIFY_RESULT(
                legacy->executeScript(testsupport::legacyFixture(QStringLiteral("sqlite"))));
            setCurrentDb(std::move(legacy));
            return;
        }
        QVERIFY_RESULT(db().executeScript(
            QStringLiteral("SET client_min_messages TO warning; DROP SCHEMA public CASCADE; "
                           "CREATE SCHEMA public; RESET client_min_messages")));
        QVERIFY_RESULT(db().executeScript(
            quoted ? quotedLegacyFixture() : testsupport::legacyFixture(QStringLiteral("postgresql"))));
        const Result<SchemaReport> found = inspectSchema(db());
        QVERIFY_RESULT(found);
        db().setSchemaNames(found->names);
    }

    Result<SchemaStatus> prepare() {
        return prepareSchema(db(), [this](const QString& line) { m_progress << line; });
    }

    QString dialect() { return db().dialect(); }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    void init() { m_progress.clear(); }

    void cleanup() {
        // The names found in a legacy database must not carry over to the next fresh one.
        if (hasCurrentDb()) CurrentDb().setSchemaNames({});
        m_test.reset();
    }

    void newDatabaseIsCurrent() {
        m_test = std::make_unique<TestDatabase>();
        const Result<SchemaStatus> status = prepare();
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, schema::kSchemaVersion);
        QCOMPARE(status->notices, QStringList());
        QCOMPARE(m_progress, QStringList());
        const Result<SchemaReport> report = inspectSchema(db());
        QVERIFY_RESULT(report);
        QVERIFY(report->hasPlateIndex);
        QVERIFY(report->hasOpenContractIndex);
        QVERIFY(report->names.isEmpty());
    }

    void legacyDatabaseIsUpgradedKeepingEveryRow() {
        loadLegacy();
        const QStringList before = allRows(db());
        QCOMPARE(before.size(), 15);
        QCOMPARE(inspectSchema(db())->passwordLength, m_test->isServer() ? 50 : 0);

        const Result<SchemaStatus> status = prepare();
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, schema::kSchemaVersion);
        QCOMPARE(m_progress.size(), upgradeSteps().size());  // one line per step, from version 0
        QVERIFY2(m_progress[0].contains(QStringLiteral("第 1 步")), qPrintable(m_progress[0]));

        // The inconsistent pair is listed and its rule waits; the plate rule holds and is set up.
        QCOMPARE(status->notices.size(), 1);
        QVERIFY2(status->notices[0].contains(QStringLiteral("京A10003")) &&
                     status->notices[0].contains(QStringLiteral("20080306093000")),
                 qPrintable(status->notices[0]));
        QVERIFY(!status->notices[0].contains(QStringLiteral("京A10002")));
        const Result<SchemaReport> report = inspectSchema(db());
        QVERIFY_RESULT(report);
        QCOMPARE(report->version, schema::kSchemaVersion);
        QVERIFY(report->hasPlateIndex);
        QVERIFY(!report->hasOpenContractIndex);
        QCOMPARE(report->passwordLength, 0);  // widened on PostgreSQL; SQLite has no limit

        // Every old cell as it was; later steps only add columns, which start empty, but for the
        // role, which makes every administrator there was a manager.
        const QStringList after = allRows(db());
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            const QString added = after.at(i).mid(before.at(i).size());
            const bool administrator = before.at(i).startsWith(schema::kAdmins + QLatin1Char('|'));
            QVERIFY2(after.at(i).startsWith(before.at(i)) &&
                         (administrator ? added == QStringLiteral("|店长")
                                        : added.count(QLatin1Char('|')) == added.size()),
                     qPrintable(after.at(i)));
        }

        // The program's statements reach the unquoted names as the catalogue has them.
        const Result<Recordset> found =
            db().OpenRecordset(QStringLiteral("select * from {vFind} where {车牌ID} = ?"),
                               {QStringLiteral("京A10002")});
        QVERIFY_RESULT(found);
        QCOMPARE(found->recordCount(), 1);
        QCOMPARE(found->text(0, schema::kId), QStringLiteral("2"));
        QCOMPARE(
            db().GetFirstValue(QStringLiteral("select {EMAIL} from {客户信息} where {ID} = ?"), {1})
                .text(),
            QStringLiteral("ls@example.com"));
        // So do those of a further connection to the same database, as a list's loader opens.
        Database loader(db().settings());
        QVERIFY_RESULT(loader.open());
        QCOMPARE(loader.GetFirstValue(QStringLiteral("select count(*) from {vFind}")).text(),
                 QStringLiteral("3"));
    }

    // A shop's database brought up to date is made as a new one is: the same tables with the
    // same columns in the same order, each column a step added typed alike, the same indexes and
    // rules. Only the columns the shop had keep their own types.
    void upgradedDatabaseIsMadeAsANewOne() {
        m_test = std::make_unique<TestDatabase>();
        const Shape fresh = shapeOf(db());
        cleanup();
        loadLegacy(true);  // quoted, so that the indexes' columns compare by name
        // The fixture's own inconsistent car is resolved, so that step 1 sets up both rules.
        QVERIFY_RESULT(db().ExeSql(
            QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?"),
            {schema::kCarInUse, QStringLiteral("京A10003")}));
        const Shape legacy = shapeOf(db());
        QVERIFY_RESULT(prepare());
        const Shape upgraded = shapeOf(db());

        // The lines only one side has, named.
        const auto apart = [](const QStringList& upgradedLines, const QStringList& newLines) {
            QStringList lines;
            for (const QString& line : upgradedLines)
                if (!newLines.contains(line)) lines << QStringLiteral("upgraded only: ") + line;
            for (const QString& line : newLines)
                if (!upgradedLines.contains(line)) lines << QStringLiteral("new only: ") + line;
            return lines.join(QLatin1Char('\n'));
        };
        // No step adds DataString: only a lookup placed without a query of its own reads it.
        QStringList expected = fresh.columns;
        expected.removeIf(
            [](const QString& c) { return c.startsWith(QLatin1String("DataString.")); });
        QCOMPARE(apart(upgraded.columns, expected), QString());
        QCOMPARE(upgraded.columns, expected);
        QStringList typedOtherwise;
        for (const QString& column : expected) {
            if (legacy.columnDefinitions.contains(column)) continue;
            if (upgraded.columnDefinitions.value(column) != fresh.columnDefinitions.value(column))
                typedOtherwise << column + QStringLiteral(": ") +
                                      upgraded.columnDefinitions.value(column) +
                                      QStringLiteral(" / ") + fresh.columnDefinitions.value(column);
        }
        QCOMPARE(typedOtherwise.join(QLatin1Char('\n')), QString());
        QCOMPARE(apart(upgraded.indexes, fresh.indexes), QString());
        QCOMPARE(apart(upgraded.rules, fresh.rules), QString());
    }

    void missingRentalModeIsTold() {
        m_test = std::make_unique<TestDatabase>();
        QVERIFY_RESULT(db().ExeSql(QStringLiteral("delete from {租赁模式} where {租赁模式} = ?"),
                                   {schema::kModeMonthly}));
        const Result<SchemaStatus> status = prepare();
        QVERIFY_RESULT(status);
        QCOMPARE(status->notices.size(), 1);
        QVERIFY2(status->notices[0].contains(schema::kModeMonthly) &&
                     !status->notices[0].contains(schema::kModeDaily),
                 qPrintable(status->notices[0]));
    }

    void upgradingAgainChangesNothing() {
        loadLegacy();
        QVERIFY_RESULT(prepare());
        const QStringList rows = allRows(db());
        const QStringList catalogue = structure(db());
        m_progress.clear();

        const Result<SchemaStatus> again = prepare();
        QVERIFY_RESULT(again);
        QCOMPARE(again->version, schema::kSchemaVersion);
        QCOMPARE(m_progress, QStringList());
        QCOMPARE(allRows(db()), rows);
        QCOMPARE(structure(db()), catalogue);
        // The rows that keep the rule waiting are told again, at every start.
        QCOMPARE(again->notices.size(), 1);
        QVERIFY(again->notices[0].contains(QStringLiteral("京A10003")));
    }

    void clearPasswordsBecomeHashesOnLogin() {
        loadLegacy();
        const Result<SchemaStatus> status = prepare();
        QVERIFY_RESULT(status);
        AdminAccounts accounts(db());
        for (const auto& [name, password] :
             {std::pair{QStringLiteral("admin"), QStringLiteral("123456")},
              std::pair{QStringLiteral("张三"), QStringLiteral("zs2008")}}) {
            const AdminAccounts::CheckResult checked = accounts.check(name, password);
            QCOMPARE(checked.check, AdminAccounts::Check::Accepted);
            QVERIFY2(!checked.notUpgraded,
                     qPrintable(checked.notUpgraded.value_or(Failure{}).text));
            const QString stored =
                db().GetFirstValue(
                        QStringLiteral("select {密码} from {管理员信息} where {名称} = ?"), {name})
                    .text();
            QVERIFY2(passwords::isHash(stored), qPrintable(stored));
            QCOMPARE(accounts.check(name, password).check, AdminAccounts::Check::Accepted);
        }
    }

    void brokenRuleWaitsForItsRows_data() {
        QTest::addColumn<QString>("breaking");  // a statement that makes the rows break a rule
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("repair");  // and one that resolves it
        QTest::addColumn<bool>("plateRule");
        QTest::newRow("two cars, one plate")
            << QStringLiteral("update {车辆信息} set {车牌号码} = '京A10001' where {ID} = 3")
            << QStringLiteral("京A10001")
            << QStringLiteral("update {车辆信息} set {车牌号码} = '京A10003' where {ID} = 3")
            << true;
        QTest::newRow("two open contracts of one car")
            << QStringLiteral(
                   "update {汽车租赁信息} set {合同状态} = '出租' where {ID} = 1; "
                   "update {汽车租赁信息} set {车牌ID} = '京A10002' where {ID} = 1")
            << QStringLiteral("京A10002")
            << QStringLiteral("update {汽车租赁信息} set {合同状态} = '归还' where {ID} = 1")
            << false;
    }

    void brokenRuleWaitsForItsRows() {
        QFETCH(QString, breaking);
        QFETCH(QString, listed);
        QFETCH(QString, repair);
        QFETCH(bool, plateRule);
        loadLegacy();
        // The fixture's own inconsistent car is resolved first, so only this case breaks a rule.
        QVERIFY_RESULT(db().ExeSql(QStringLiteral(
            "update {车辆信息} set {汽车状态} = '使用中' where {车牌号码} = '京A10003'")));
        QVERIFY_RESULT(inspectSchema(db()));  // names as the catalogue has them
        db().setSchemaNames(inspectSchema(db())->names);
        for (const QString& statement : breaking.split(QStringLiteral("; ")))
            QVERIFY_RESULT(db().ExeSql(statement));

        const Result<SchemaStatus> status = prepare();
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, schema::kSchemaVersion);
        QCOMPARE(status->notices.size(), 1);
        QVERIFY2(status->notices[0].contains(listed), qPrintable(status->notices[0]));
        Result<SchemaReport> report = inspectSchema(db());
        QVERIFY_RESULT(report);
        QCOMPARE(report->hasPlateIndex, !plateRule);
        QCOMPARE(report->hasOpenContractIndex, plateRule);

        // Resolved by the clerk: the next connection sets the rule up, and says nothing more.
        QVERIFY_RESULT(db().ExeSql(repair));
        const Result<SchemaStatus> next = prepare();
        QVERIFY_RESULT(next);
        QCOMPARE(next->notices, QStringList());
        report = inspectSchema(db());
        QVERIFY(report->hasPlateIndex);
        QVERIFY(report->hasOpenContractIndex);
    }

    void newerDatabaseIsRefused() {
        m_test = std::make_unique<TestDatabase>();
        QVERIFY_RESULT(db().ExeSql(QStringLiteral("update {数据库版本} set {版本} = ?"),
                                   {schema::kSchemaVersion + 1}));
        const QStringList before = structure(db());
        const Result<SchemaStatus> status = prepare();
        QVERIFY(!status);
        const QString text = status.failure().text;
        QVERIFY2(text.contains(QStringLiteral("版本 %1").arg(schema::kSchemaVersion + 1)) &&
                     text.contains(QStringLiteral("版本 %1").arg(schema::kSchemaVersion)),
                 qPrintable(text));
        QCOMPARE(structure(db()), before);
    }

    void missingObjectsAreListed_data() {
        QTest::addColumn<QStringList>("dropping");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("a column") << QStringList{QStringLiteral(
                                         "alter table {车辆信息} drop column {车辆描述}")}
                                  << QStringList{QStringLiteral("表 车辆信息 的列 车辆描述")};
        QTest::newRow("a table and a view")
            << QStringList{QStringLiteral("drop view {vFind}"),
                           QStringLiteral("drop view {viw客户信息}"),
                           QStringLiteral("drop table {会员类型信息}")}
            << QStringList{QStringLiteral("表 会员类型信息"), QStringLiteral("视图 vFind"),
                           QStringLiteral("视图 viw客户信息")};
        // A database past the step that adds the violations, the ledger and the hold.
        QTest::newRow("the violations") << QStringList{QStringLiteral("drop table {违章记录}")}
                                        << QStringList{QStringLiteral("表 违章记录")};
        QTest::newRow("the ledger's method")
            << QStringList{QStringLiteral("alter table {收付款记录} drop column {支付方式}")}
            << QStringList{QStringLiteral("表 收付款记录 的列 支付方式")};
        QTest::newRow("the holds and the ledger")
            << QStringList{QStringLiteral("drop table {违章押金}"),
                           QStringLiteral("drop table {收付款记录}")}
            << QStringList{QStringLiteral("表 收付款记录"), QStringLiteral("表 违章押金")};
    }

    void missingObjectsAreListed() {
        QFETCH(QStringList, dropping);
        QFETCH(QStringList, listed);
        m_test = std::make_unique<TestDatabase>();
        for (const QString& statement : dropping) QVERIFY_RESULT(db().ExeSql(statement));
        const Result<SchemaStatus> status = prepare();
        QVERIFY(!status);
        const QString text = status.failure().text;
        for (const QString& line : listed) QVERIFY2(text.contains(line), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("schema/%1.sql").arg(dialect())), qPrintable(text));
        QCOMPARE(m_progress, QStringList());
    }

    // Every shipped PostgreSQL script runs by hand with the command its head gives, on a shop's
    // database whose names were quoted and on one whose names were not, and leaves the same
    // structure as the program's own upgrade. The scripts are the server's whichever driver the
    // desk uses: run on the QPSQL backend only.
    void shippedScriptsRunByHand_data() {
        QTest::addColumn<bool>("quoted");
        QTest::newRow("unquoted names") << false;
        QTest::newRow("quoted names") << true;
    }
    void shippedScriptsRunByHand() {
        QFETCH(bool, quoted);
        if (TestDatabase::backendName() != QLatin1String("psql"))
            QSKIP("the server's scripts are run once, beside the QPSQL backend");
        // The fixture's own inconsistent car is resolved, so that step 1 sets up both rules.
        const QString resolve = QStringLiteral(
            "update {车辆信息} set {汽车状态} = '使用中' where {车牌号码} = '京A10003'");
        loadLegacy(quoted);
        QVERIFY_RESULT(db().ExeSql(resolve));
        QVERIFY_RESULT(prepare());
        const QStringList byProgram = structure(db());
        const QStringList rowsByProgram = allRows(db());
        cleanup();

        loadLegacy(quoted);
        QVERIFY_RESULT(db().ExeSql(resolve));
        for (const UpgradeStep& step : upgradeSteps()) {
            const QString script = upgradeScriptName(step.version, QStringLiteral("postgresql"));
            const QString command = commandInHead(script, !quoted);
            QVERIFY2(!command.isEmpty(), qPrintable(script + QStringLiteral(": no command in its head")));
            const QString failed = runByHand(command, m_test->serverDatabaseName());
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        QCOMPARE(structure(db()), byProgram);
        QCOMPARE(allRows(db()), rowsByProgram);
        m_progress.clear();
        const Result<SchemaStatus> status = prepare();
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, schema::kSchemaVersion);
        QCOMPARE(m_progress, QStringList());
        QCOMPARE(status->notices, QStringList());
    }

    // The base script, by hand into an empty database, is the schema a new database gets.
    void baseScriptRunsByHand() {
        if (TestDatabase::backendName() != QLatin1String("psql"))
            QSKIP("the server's scripts are run once, beside the QPSQL backend");
        m_test = std::make_unique<TestDatabase>();
        const QStringList fresh = structure(db());
        QVERIFY_RESULT(db().executeScript(
            QStringLiteral("SET client_min_messages TO warning; DROP SCHEMA public CASCADE; "
                           "CREATE SCHEMA public; RESET client_min_messages")));
        const QString failed =
            runByHand(commandInHead(QStringLiteral("schema/postgresql.sql"), false),
                      m_test->serverDatabaseName());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(structure(db()), fresh);
        const Result<SchemaStatus> status = prepare();
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, schema::kSchemaVersion);
    }

    // A login that may read and write rows but not alter tables, on a database whose steps are
    // missing: nothing is worked on. The message names the versions, the scripts still to run
    // and who may run them; the connection set-up refuses the database before the login.
    void loginWithoutAlterRightsIsStopped_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("version 0") << 0;
        QTest::newRow("version 3") << 3;
        QTest::newRow("version 4") << 4;
    }
    void loginWithoutAlterRightsIsStopped() {
        QFETCH(int, version);
        loadLegacy();
        if (!m_test->isServer()) QSKIP("a SQLite file has no logins");
        const Result<SchemaStatus> reached = prepareSchema(db(), {}, version);
        QVERIFY_RESULT(reached);
        QCOMPARE(reached->version, version);
        const QString role = QStringLiteral("ct_clerk_%1").arg(QCoreApplication::applicationPid());
        const QStringList grants = {
            QStringLiteral("drop role if exists %1").arg(role),
            QStringLiteral("create role %1 login").arg(role),
            QStringLiteral("grant usage on schema public to %1").arg(role),
            QStringLiteral(
                "grant select, insert, update, delete on all tables in schema public to %1")
                .arg(role),
            QStringLiteral("grant usage on all sequences in schema public to %1").arg(role)};
        for (const QString& statement : grants) QVERIFY_RESULT(db().executeScript(statement));
        const QStringList rows = allRows(db());
        const QStringList catalogue = structure(db());

        ConnectionSettings clerk = m_test->settings();
        clerk.user = role;
        {
            Database desk(clerk);
            QVERIFY_RESULT(desk.open());
            const Result<SchemaStatus> status =
                prepareSchema(desk, [this](const QString& line) { m_progress << line; });
            QVERIFY(!status);
            const QString told = status.failure().text;
            QVERIFY2(told.contains(QStringLiteral("版本 %1").arg(version)) &&
                         told.contains(QStringLiteral("版本 %1").arg(schema::kSchemaVersion)) &&
                         told.contains(role) && told.contains(m_test->settings().user),
                     qPrintable(told));
            for (const UpgradeStep& step : upgradeSteps()) {
                QCOMPARE(told.contains(upgradeScriptName(step.version, QStringLiteral("postgresql"))),
                         step.version > version);
            }
            desk.setSchemaNames({});
        }

        // As the program starts: refused, and nothing reaches the database.
        QVERIFY_RESULT(settings::WriteSetting(settings::kSqlDriver, clerk.qtDriverName()));
        QVERIFY_RESULT(settings::WriteSetting(settings::kOdbcDriver, clerk.odbcDriver));
        QVERIFY_RESULT(settings::WriteSetting(settings::kSqlServer, clerk.server));
        QVERIFY_RESULT(settings::WriteSetting(settings::kSqlDatabase, clerk.database));
        QVERIFY_RESULT(settings::WriteSetting(settings::kSqlUser, role));
        QVERIFY_RESULT(settings::WriteSetting(settings::kUseKeychain, QStringLiteral("0")));
        ScriptedPrompts prompts;
        prompts.queueInput(QString());  // the password: the test server trusts its logins
        {
            const std::unique_ptr<Database> desk = openDatabaseFromSettings(prompts);
            QVERIFY(desk->isRefused());
            QVERIFY(!desk->ExeSql(QStringLiteral("delete from {车辆信息}")));
            QVERIFY2(prompts.shown().last().text.contains(
                         upgradeScriptName(version + 1, QStringLiteral("postgresql"))),
                     qPrintable(prompts.shown().last().text));
        }
        QCOMPARE(allRows(db()), rows);
        QCOMPARE(structure(db()), catalogue);
        QVERIFY_RESULT(
            db().executeScript(QStringLiteral("drop owned by %1; drop role %1").arg(role)));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "TestSchema.moc"
