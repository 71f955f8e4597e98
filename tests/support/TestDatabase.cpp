#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include "data/Database.h"
#include "support/TestSupport.h"

namespace {

QString env(const char* name, const QString& fallback = {}) {
    const QString v = testsupport::testSetting(name);
    return v.isEmpty() ? fallback : v;
}

QString requiredEnv(const char* name) {
    const QString v = env(name);
    if (v.isEmpty())
        qFatal("%s is not set: the test server did not start (see pg_cluster_start)", name);
    return v;
}

// The server as scripts/run-tests.sh started it; `database` on it.
ConnectionSettings serverSettings(ConnectionSettings::Backend backend, const QString& database) {
    ConnectionSettings s;
    s.backend = backend;
    s.server = requiredEnv("CARRENTAL_TEST_PGHOST") + QLatin1Char(',') +
               requiredEnv("CARRENTAL_TEST_PGPORT");
    s.user = requiredEnv("CARRENTAL_TEST_PGUSER");
    s.database = database;
    if (backend == ConnectionSettings::Backend::Odbc)
        s.odbcDriver = env("CARRENTAL_TEST_ODBC_DRIVER", QStringLiteral("PostgreSQL Unicode"));
    return s;
}

ConnectionSettings adminSettings() {
    return serverSettings(ConnectionSettings::Backend::Postgres,
                          requiredEnv("CARRENTAL_TEST_PGDATABASE"));
}

QString quotedName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// The statements in order, up to the first that fails.
Result<> runAll(Database& db, const QStringList& scripts) {
    for (const QString& script : scripts) {
        if (const Result<> ran = db.executeScript(script); !ran) return ran;
    }
    return {};
}

std::unique_ptr<Database> openAdmin() {
    auto admin = std::make_unique<Database>(adminSettings());
    Result<> ready = admin->open();
    if (ready) ready = runAll(*admin, {QStringLiteral("SET client_min_messages TO warning")});
    if (!ready)
        qFatal("cannot reach the PostgreSQL test server: %s", qPrintable(ready.failure().text));
    return admin;
}

QString& processDatabaseSlot() {
    static QString name;
    return name;
}

void dropProcessDatabase() {
    const QString name = processDatabaseSlot();
    if (name.isEmpty()) return;
    processDatabaseSlot().clear();
    Database admin(adminSettings());
    Result<> dropped = admin.open();
    if (dropped) {
        dropped = runAll(
            admin,
            {QStringLiteral("SET client_min_messages TO warning"),
             QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedName(name))});
    }
    if (!dropped)
        qWarning("cannot drop the test database %s: %s", qPrintable(name),
                 qPrintable(dropped.failure().text));
}

// Tests run in parallel: every test process works in a database of its own, named after the test
// executable, the backend and the process id.
QString processDatabase(const QString& backend) {
    QString& name = processDatabaseSlot();
    if (!name.isEmpty()) return name;
    QString base = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();
    base.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    const QString candidate = QStringLiteral("ct_%1_%2_%3")
                                  .arg(base.left(40), backend)
                                  .arg(QCoreApplication::applicationPid());
    auto admin = openAdmin();
    const QString quoted = quotedName(candidate);
    const Result<> created = runAll(
        *admin,
        {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted),
         QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(quoted)});
    if (!created)
        qFatal("cannot create the test database %s: %s", qPrintable(candidate),
               qPrintable(created.failure().text));
    name = candidate;
    qAddPostRoutine(dropProcessDatabase);
    return name;
}

QString postgresSchema() {
    QFile file(QStringLiteral(CARRENTAL_SOURCE_DIR "/schema/postgresql.sql"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QString TestDatabase::backendName() {
    return env("CARRENTAL_TEST_BACKEND", QStringLiteral("sqlite"));
}

TestDatabase::TestDatabase() {
    const QString backend = backendName();
    if (backend == QLatin1String("sqlite") || backend == QLatin1String("none")) {
        m_settings.backend = ConnectionSettings::Backend::Sqlite;
        m_settings.database = QDir(m_dir.path()).filePath(QStringLiteral("test.sqlite"));
        auto db = std::make_unique<Database>(m_settings);
        Result<> created = db->open();
        if (created) created = db->createSqliteSchemaIfEmpty();
        if (!created)
            qFatal("cannot create the SQLite test database: %s",
                   qPrintable(created.failure().text));
        setCurrentDb(std::move(db));
        return;
    }
    ConnectionSettings::Backend kind;
    if (backend == QLatin1String("psql"))
        kind = ConnectionSettings::Backend::Postgres;
    else if (backend == QLatin1String("odbc"))
        kind = ConnectionSettings::Backend::Odbc;
    else
        qFatal("test backend '%s' is not available", qPrintable(backend));
    m_serverDatabase = processDatabase(backend);
    m_settings = serverSettings(kind, m_serverDatabase);
    // The program's own connection (QPSQL or QODBC) empties the database and creates the schema,
    // so the schema file is proven on the driver the tests use.
    auto db = std::make_unique<Database>(m_settings);
    if (const Result<> opened = db->open(); !opened)
        qFatal("cannot connect to the test database through %s: %s", qPrintable(backend),
               qPrintable(opened.failure().text));
    const Result<> created =
        runAll(*db, {QStringLiteral("SET client_min_messages TO warning; DROP SCHEMA public "
                                    "CASCADE; CREATE SCHEMA public; RESET client_min_messages"),
                     postgresSchema()});
    if (!created)
        qFatal("cannot create the schema through %s: %s", qPrintable(backend),
               qPrintable(created.failure().text));
    setCurrentDb(std::move(db));
}

std::unique_ptr<Database> TestDatabase::openServerAdminConnection() const {
    if (!isServer()) return nullptr;
    return openAdmin();
}

TestDatabase::~TestDatabase() {
    resetCurrentDb();
}

Database& TestDatabase::db() {
    return CurrentDb();
}

std::unique_ptr<Database> TestDatabase::openSecondConnection() const {
    auto db = std::make_unique<Database>(m_settings);
    if (const Result<> opened = db->open(); !opened)
        qWarning("second connection failed: %s", qPrintable(opened.failure().text));
    return db;
}

bool TestDatabase::exec(const QString& statement, const QVariantList& values) {
    const Result<> ran = db().ExeSql(statement, values);
    if (ran) return true;
    m_lastFailure = ran.failure();
    qWarning("statement failed: %s: %s", qPrintable(statement), qPrintable(ran.failure().text));
    return false;
}

qint64 TestDatabase::insert(const QString& table, const QVariantMap& columns) {
    QStringList names, marks;
    QVariantList values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << QLatin1Char('{') + it.key() + QLatin1Char('}');
        marks << QStringLiteral("?");
        values << it.value();
    }
    const QString statement =
        QStringLiteral("insert into {%1} (%2) values (%3)")
            .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (!exec(statement, values)) return -1;
    return scalar(QStringLiteral("select max({ID}) from {%1}").arg(table)).toLongLong();
}

bool TestDatabase::dropTable(const QString& table) {
    const QString cascade = isServer() ? QStringLiteral(" cascade") : QString();
    return exec(QStringLiteral("drop table {%1}%2").arg(table, cascade));
}

QVariant TestDatabase::scalar(const QString& statement, const QVariantList& values) {
    const FirstValue v = db().GetFirstValue(statement, values);
    if (v.failed()) {
        m_lastFailure = v.failure();
        qWarning("query failed: %s: %s", qPrintable(statement), qPrintable(v.failure().text));
    }
    return v.value();
}

qint64 TestDatabase::addCar(const QString& plate, double deposit, double daily, double weekend,
                            double weekly, double monthly, double overtime, const QString& status) {
    return insert(QStringLiteral("车辆信息"), {{QStringLiteral("车牌号码"), plate},
                                               {QStringLiteral("车辆类型"), QStringLiteral("轿车")},
                                               {QStringLiteral("车辆名称"), QStringLiteral("捷达")},
                                               {QStringLiteral("车辆颜色"), QStringLiteral("白")},
                                               {QStringLiteral("汽车状态"), status},
                                               {QStringLiteral("押金"), deposit},
                                               {QStringLiteral("日租金"), daily},
                                               {QStringLiteral("周末租金"), weekend},
                                               {QStringLiteral("周租金"), weekly},
                                               {QStringLiteral("月租金"), monthly},
                                               {QStringLiteral("超时费用"), overtime},
                                               {QStringLiteral("车辆描述"), QString()}});
}

qint64 TestDatabase::addMemberType(const QString& name, double rate) {
    return insert(QStringLiteral("会员类型信息"),
                  {{QStringLiteral("会员类型名称"), name}, {QStringLiteral("打折率"), rate}});
}

qint64 TestDatabase::addCustomer(const QString& name, const QString& idCard,
                                 const QString& memberType) {
    return insert(QStringLiteral("客户信息"),
                  {{QStringLiteral("客户名称"), name},
                   {QStringLiteral("性别"), QStringLiteral("男")},
                   {QStringLiteral("年龄"), QStringLiteral("30")},
                   {QStringLiteral("身份证号"), idCard},
                   {QStringLiteral("电话"), QStringLiteral("13800000000")},
                   {QStringLiteral("会员类型"), memberType}});
}

QString TestDatabase::customerText(const QString& name, const QString& idCard) const {
    return name + QLatin1Char(' ') + idCard;
}
