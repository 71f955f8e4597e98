// carrental_bench: the program's lists, export and start-up measured side by side with the raw
// engines. Each measurement prints one line "name ours anchor ratio" (medians; ms, or MB for
// memory_*). See bench/README.md.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sched.h>
#endif

#include "BackupBenchmark.h"
#include "BenchContext.h"
#include "CalendarBenchmark.h"
#include "DashboardBenchmark.h"
#include "ReportBenchmark.h"
#include "DataGenerator.h"
#include "ExportBenchmark.h"
#include "LedgerBenchmark.h"
#include "ListBenchmarks.h"
#include "Measure.h"
#include "MemoryBenchmark.h"
#include "PaperBenchmark.h"
#include "ScreenOpener.h"
#include "ServerData.h"
#include "StartupBenchmark.h"
#include "TurnTrace.h"
#include "data/Database.h"
#include "gui/browse/ListScreen.h"
#include "gui/util/Dialogs.h"

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "carrental_bench: %s\n", qPrintable(why));
    return 1;
}

bool generate(const QString& path, const DataGenerator::Sizes& sizes, quint64 seed) {
    std::fprintf(stderr, "generating %s (%d contracts)\n", qPrintable(path), sizes.contracts);
    ConnectionSettings settings;
    settings.database = path;
    Database db(settings);
    DataGenerator generator(sizes, seed);
    Result<> ready = db.open();
    if (ready) ready = db.createSqliteSchemaIfEmpty();
    if (!ready || !generator.fill(db)) {
        std::fprintf(stderr, "%s\n", qPrintable(ready.failure().text + generator.lastError()));
        return false;
    }
    // Only the file's size depends on it: a failed checkpoint is worth a line, not the run.
    if (const Result<> folded = db.ExeSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        !folded)
        std::fprintf(stderr, "checkpoint: %s\n", qPrintable(folded.failure().text));
    return true;
}

// --cores N: the first N of the processors this process may run on, before any thread starts, so
// that the program's threads, the start-up program and the anchors all see only those.
bool pinToCores(int argc, char* argv[]) {
    int cores = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--cores") == 0) cores = std::atoi(argv[i + 1]);
    }
    if (cores <= 0) return true;
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    if (taken < cores || sched_setaffinity(0, sizeof chosen, &chosen) != 0) return false;
    std::fprintf(stderr, "pinned to %d processors\n", taken);
    return true;
#else
    return false;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!pinToCores(argc, argv)) return fail(QStringLiteral("cannot pin to the --cores asked for"));
    TracingApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("carrental-bench"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Car-rental benchmarks."));
    cli.addHelpOption();
    const QCommandLineOption dbOpt(
        QStringLiteral("db"), QStringLiteral("SQLite database to measure; generated when missing."),
        QStringLiteral("file"));
    const QCommandLineOption workOpt(QStringLiteral("work"), QStringLiteral("Scratch directory."),
                                     QStringLiteral("dir"));
    const QCommandLineOption runsOpt(QStringLiteral("runs"),
                                     QStringLiteral("Runs per measurement (5)."),
                                     QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption onlyOpt(
        QStringLiteral("only"),
        QStringLiteral("Comma-separated groups: "
                       "startup,load,filter,sort,export,memory,dashboard,report,calendar,ledger,"
                       "backup,paper."),
        QStringLiteral("groups"));
    const QCommandLineOption shellOpt(QStringLiteral("sqlite3"),
                                      QStringLiteral("The sqlite3 shell."), QStringLiteral("path"));
    const QCommandLineOption carsOpt(QStringLiteral("cars"), QStringLiteral("Cars to generate."),
                                     QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption customersOpt(QStringLiteral("customers"),
                                          QStringLiteral("Customers to generate."),
                                          QStringLiteral("n"), QStringLiteral("250000"));
    const QCommandLineOption contractsOpt(QStringLiteral("contracts"),
                                          QStringLiteral("Contracts to generate."),
                                          QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Generator seed."),
                                     QStringLiteral("n"), QStringLiteral("2024"));
    const QCommandLineOption smallOpt(
        QStringLiteral("small"),
        QStringLiteral("Smoke run: 2,000 contracts in the scratch directory, one run each."));
    const QCommandLineOption probeOpt(QStringLiteral("memory-probe"),
                                      QStringLiteral("(internal) measure one screen's memory."),
                                      QStringLiteral("screen"));
    const QCommandLineOption narrowOpt(
        QStringLiteral("narrow-names"),
        QStringLiteral("Generate given names from a few dozen common ones (dictionary columns)."));
    const QCommandLineOption coresOpt(QStringLiteral("cores"),
                                      QStringLiteral("Run on the first N usable processors."),
                                      QStringLiteral("n"));
    const QCommandLineOption serverOpt(
        QStringLiteral("psql-server"),
        QStringLiteral("PostgreSQL host:port for the QPSQL and ODBC lines (password: PGPASSWORD)."),
        QStringLiteral("host:port"));
    const QCommandLineOption serverUserOpt(QStringLiteral("psql-user"),
                                           QStringLiteral("PostgreSQL user."),
                                           QStringLiteral("user"), QStringLiteral("postgres"));
    const QCommandLineOption odbcDriverOpt(
        QStringLiteral("odbc-driver"), QStringLiteral("psqlODBC's driver name."),
        QStringLiteral("name"), QStringLiteral("PostgreSQL Unicode"));
    const QCommandLineOption schemaOpt(
        QStringLiteral("psql-schema"), QStringLiteral("The PostgreSQL schema script."),
        QStringLiteral("file"), QStringLiteral(CARRENTAL_SOURCE_DIR "/schema/postgresql.sql"));
    const QCommandLineOption psqlOpt(QStringLiteral("psql"),
                                     QStringLiteral("The psql shell (the server anchor)."),
                                     QStringLiteral("path"));
    const QCommandLineOption linesOpt(
        QStringLiteral("lines"),
        QStringLiteral("Only the load lines whose name matches this regular expression."),
        QStringLiteral("regex"));
    const QCommandLineOption traceOpt(
        QStringLiteral("trace-turns"),
        QStringLiteral("Print what ran on the window's thread in a load's longest stalls."));
    cli.addOptions({dbOpt,         workOpt,      runsOpt,      onlyOpt,   shellOpt,
                    carsOpt,       customersOpt, contractsOpt, seedOpt,   smallOpt,
                    probeOpt,      narrowOpt,    coresOpt,     serverOpt, serverUserOpt,
                    odbcDriverOpt, schemaOpt,    psqlOpt,      linesOpt,  traceOpt});
    cli.process(app);
    turntrace::setEnabled(cli.isSet(traceOpt));

    // Nothing may wait for a clerk: every message box answers itself.
    DialogSeam::enableScripting(true);

    QTemporaryDir scratch;
    BenchContext ctx;
    ctx.workDir = cli.isSet(workOpt) ? cli.value(workOpt) : scratch.path();
    QDir().mkpath(ctx.workDir);
    ctx.runs = std::max(1, cli.value(runsOpt).toInt());
    if (cli.isSet(linesOpt)) ctx.loadLines = QRegularExpression(cli.value(linesOpt));
    DataGenerator::Sizes sizes;
    sizes.cars = cli.value(carsOpt).toInt();
    sizes.customers = cli.value(customersOpt).toInt();
    sizes.contracts = cli.value(contractsOpt).toInt();
    sizes.wideNames = !cli.isSet(narrowOpt);
    if (cli.isSet(smallOpt)) {
        sizes = {50, 500, 6, 2000, sizes.wideNames};
        ctx.runs = cli.isSet(runsOpt) ? ctx.runs : 1;
    }
    const quint64 seed = cli.value(seedOpt).toULongLong();
    // One file per size, seed and generator version, so a later run with the same figures
    // reuses it and data of an older generator is never taken for the new.
    const QString generatedName = QStringLiteral("bench-%1-%2-%3-%4%5-v%6.sqlite")
                                      .arg(sizes.cars)
                                      .arg(sizes.customers)
                                      .arg(sizes.contracts)
                                      .arg(seed)
                                      .arg(sizes.wideNames ? QString() : QStringLiteral("-narrow"))
                                      .arg(DataGenerator::kDataVersion);
    ctx.dbPath = cli.isSet(dbOpt) ? cli.value(dbOpt) : QDir(ctx.workDir).filePath(generatedName);
    ctx.sqliteShell = cli.isSet(shellOpt)
                          ? cli.value(shellOpt)
                          : QStandardPaths::findExecutable(QStringLiteral("sqlite3"));

    if (!cli.isSet(probeOpt) && !QFileInfo::exists(ctx.dbPath) &&
        !generate(ctx.dbPath, sizes, seed))
        return fail(QStringLiteral("could not generate ") + ctx.dbPath);

    if (cli.isSet(serverOpt) && !cli.isSet(probeOpt)) {
        ConnectionSettings server;
        server.backend = ConnectionSettings::Backend::Postgres;
        server.server = cli.value(serverOpt);
        server.user = cli.value(serverUserOpt);
        server.password = qEnvironmentVariable("PGPASSWORD");
        const QString name = prepareServerData(server, sizes, seed, cli.value(schemaOpt));
        if (name.isEmpty()) return fail(QStringLiteral("could not prepare the server's data"));
        ctx.psql = server;
        ctx.psql.database = name;
        ctx.odbc = ctx.psql;
        ctx.odbc.backend = ConnectionSettings::Backend::Odbc;
        ctx.odbc.odbcDriver = cli.value(odbcDriverOpt);
        ctx.psqlShell = cli.isSet(psqlOpt) ? cli.value(psqlOpt)
                                           : QStandardPaths::findExecutable(QStringLiteral("psql"));
        if (ctx.psqlShell.isEmpty())
            std::fprintf(stderr, "no psql shell: the server anchors print n/a\n");
    }

    // Before any connection opens it: closing another descriptor of the file drops the locks
    // SQLite holds on it, and an anchor's shell closing after that takes itself for the last
    // connection and deletes the WAL from under ours (the connections opened later fail with
    // "disk I/O error").
    if (!cli.isSet(probeOpt)) bench::warmFile(ctx.dbPath);
    ConnectionSettings settings;
    settings.database = ctx.dbPath;
    setCurrentDb(std::make_unique<Database>(settings));
    ctx.db = &CurrentDb();
    if (const Result<> opened = ctx.db->open(); !opened) return fail(opened.failure().text);

    int code = 0;
    if (cli.isSet(probeOpt)) {
        code = memoryProbe(ctx, cli.value(probeOpt));
    } else {
        if (ctx.sqliteShell.isEmpty())
            std::fprintf(stderr, "no sqlite3 shell: the load anchors print n/a\n");
        const QStringList only = cli.value(onlyOpt).split(QLatin1Char(','), Qt::SkipEmptyParts);
        const auto wanted = [&](const char* group) {
            return only.isEmpty() || only.contains(QLatin1String(group));
        };
        std::printf("# name ours anchor ratio (ms; memory_* in MB)\n");
        if (wanted("startup")) runStartupBenchmark(ctx);
        {
            ScreenOpener opener;
            if (wanted("load")) runLoadBenchmarks(ctx, opener);
            if (wanted("filter") || wanted("sort") || wanted("export")) {
                const LoadedList list = openQueryScreen(ctx, opener);
                if (wanted("filter") || wanted("sort")) runFilterSortBenchmarks(ctx, list);
                if (wanted("export")) runExportBenchmark(ctx, list);
                if (list.screen) opener.close(list.screen);
            }
        }
        if (wanted("memory")) runMemoryBenchmarks(ctx);
        if (wanted("dashboard")) runDashboardBenchmark(ctx);
        if (wanted("report")) runReportBenchmark(ctx);
        if (wanted("calendar")) runCalendarBenchmark(ctx);
        if (wanted("ledger")) runLedgerBenchmark(ctx);
        if (wanted("backup")) runBackupBenchmark(ctx);
        if (wanted("paper")) runPaperBenchmark(ctx);
    }
    resetCurrentDb();
    return ctx.failed ? 1 : code;
}
