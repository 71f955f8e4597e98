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
#include "data/Settings.h"
#include "rental/DepositRule.h"
#include "rental/FeeLookup.h"
#include "rental/RentalContract.h"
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

RentalContract pricedAsTheEditor(Database& db, RentalContract c) {
    const FeeResult fee =
        FeeLookup(db).price({c.plate, c.customer, c.mode, c.pickUp, c.plannedReturn});
    if (!fee.ok()) qWarning("not priced: %s", qPrintable(fee.failure.text));
    c.fee = fee.discountedFee;
    c.depositCollected = depositToCollect(c.depositCollected, fee.coverAmount).deposit;
    return c;
}

}  // namespace testsupport
