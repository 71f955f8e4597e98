#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

#include "data/Database.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/SchemaCheck.h"
#include "data/Settings.h"
#include "rental/DepositRule.h"
#include "rental/FeeLookup.h"
#include "rental/RentalContract.h"
#include "support/TestDatabase.h"
#include "util/PasswordHash.h"
#include "util/ProcessControl.h"

namespace testsupport {

namespace {
std::unique_ptr<QTemporaryDir>& programDirSlot() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
}  // namespace

void initEnvironment() {
    QCoreApplication::setApplicationName(QStringLiteral("carrental"));
    QDir().mkpath(QDir::homePath());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir().mkpath(runtime))
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    passwords::useMinimalCostForTests(true);
    programDirSlot() = std::make_unique<QTemporaryDir>();
    settings::setAppDir(programDirSlot()->path());
    ProcessControl::setExitHandler([](int code) {
        ++processRecord().exits;
        processRecord().lastExitCode = code;
    });
}

QString programDir() {
    return programDirSlot() ? programDirSlot()->path() : QString();
}

ProcessRecord& processRecord() {
    static ProcessRecord record;
    return record;
}

QString testSetting(const char* name) {
    const QString fromEnvironment = qEnvironmentVariable(name);
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    QFile file(qEnvironmentVariable("CARRENTAL_TEST_SERVER_FILE"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QByteArray prefix = QByteArray(name) + '=';
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith(prefix)) return QString::fromUtf8(line.mid(prefix.size()));
    }
    return QString();
}

QStringList tableRows(Database& db, const QList<std::pair<QString, QString>>& tablesByKey) {
    QStringList rows;
    for (const auto& [table, key] : tablesByKey) {
        const Result<Recordset> rs =
            db.OpenRecordset(QStringLiteral("select * from {%1} order by {%2}").arg(table, key));
        if (!rs) {
            rows << QStringLiteral("%1: %2").arg(table, rs.failure().text);
            continue;
        }
        for (int r = 0; r < rs->recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rs->fieldCount(); ++c) cells << displayText(rs->value(r, c));
            rows << table + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

QString legacyFixture(const QString& dialect) {
    QFile file(
        QStringLiteral(CARRENTAL_SOURCE_DIR "/tests/data/legacy/legacy-%1.sql").arg(dialect));
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

QStringList runDesksTogether(const ConnectionSettings& settings, int desks,
                             const std::function<void(Database& db, int desk)>& work) {
    QSemaphore ready;
    QSemaphore go;
    std::vector<QString> connectErrors(static_cast<size_t>(desks));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int d = 0; d < desks; ++d) {
        threads.emplace_back(QThread::create([&, d] {
            Database db(settings);
            const Result<> open = db.open();
            if (!open) connectErrors[size_t(d)] = open.failure().text;
            ready.release();
            go.acquire();
            if (open) work(db, d);
        }));
        threads.back()->start();
    }
    ready.acquire(desks);
    go.release(desks);
    for (auto& t : threads) t->wait();
    QStringList failures;
    for (const QString& e : connectErrors) {
        if (!e.isEmpty()) failures << e;
    }
    return failures;
}

Result<> loadLegacyShop(TestDatabase& test, const QString& sqliteFile) {
    if (!test.isServer()) {
        ConnectionSettings s;
        s.database = sqliteFile;
        QFile::remove(s.database);
        auto legacy = std::make_unique<Database>(s);
        if (const Result<> opened = legacy->open(); !opened) return opened;
        if (const Result<> loaded = legacy->executeScript(legacyFixture(QStringLiteral("sqlite")));
            !loaded)
            return loaded;
        setCurrentDb(std::move(legacy));
        return {};
    }
    Database& db = CurrentDb();
    if (const Result<> emptied = db.executeScript(
            QStringLiteral("SET client_min_messages TO warning; DROP SCHEMA public CASCADE; "
                           "CREATE SCHEMA public; RESET client_min_messages"));
        !emptied)
        return emptied;
    if (const Result<> loaded = db.executeScript(legacyFixture(QStringLiteral("postgresql")));
        !loaded)
        return loaded;
    const Result<SchemaReport> found = inspectSchema(db);
    if (!found) return found.failure();
    db.setSchemaNames(found->names);
    return {};
}

QString removePapersStep(Database& db) {
    if (const Result<> dropped =
            db.ExeSql(QStringLiteral("drop table {%1}").arg(schema::kServices));
        !dropped)
        return dropped.failure().text;
    const std::pair<QString, QStringList> columns[] = {
        {schema::kCars,
         {schema::kCompulsoryInsuranceEnd, schema::kCommercialInsuranceEnd, schema::kInspectionEnd,
          schema::kServiceIntervalKm, schema::kServiceIntervalMonths, schema::kCarLicenceClass}},
        {schema::kCustomers, {schema::kLicenceNumber, schema::kLicenceClass, schema::kLicenceEnd}},
        {schema::kContracts, {schema::kSecondDriver}}};
    for (const auto& [table, names] : columns) {
        for (const QString& column : names) {
            if (const Result<> dropped = db.ExeSql(
                    QStringLiteral("alter table {%1} drop column {%2}").arg(table, column));
                !dropped)
                return dropped.failure().text;
        }
    }
    return {};
}

RentalContract pricedAsTheEditor(Database& db, RentalContract c) {
    const FeeResult fee =
        FeeLookup(db).price({c.plate, c.customer, c.mode, c.pickUp, c.plannedReturn});
    if (!fee.ok()) qWarning("not priced: %s", qPrintable(fee.failure.text));
    c.fee = fee.discountedFee;
    c.depositCollected = depositToCollect(c.depositCollected, fee.coverAmount).deposit;
    if (c.paymentMethod.isEmpty()) c.paymentMethod = QStringLiteral("现金");
    return c;
}

}  // namespace testsupport
