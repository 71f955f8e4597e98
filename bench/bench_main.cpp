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

#include "BackupBenchmark.h"
#include "BenchContext.h"
#include "DashboardBenchmark.h"
#include "DataGenerator.h"
#include "ExportBenchmark.h"
#include "ListBenchmarks.h"
#include "Measure.h"
#include "MemoryBenchmark.h"
#include "ScreenOpener.h"
#include "StartupBenchmark.h"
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

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
        QStringLiteral("Comma-separated groups: startup,load,filter,sort,export,memory,dashboard,backup."),
        QStringLiteral("groups"));
    const QCommandLineOption shellOpt(QStringLiteral("sqlite3"),
                                      QStringLiteral("The sqlite3 shell."), QStringLiteral("path"));
    const QCommandLineOption carsOpt(QStringLiteral("cars"), QStringLiteral("Cars to generate."),
                                     QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption customersOpt(QStringLiteral("customers"),
                                          QStringLiteral("Customers to generate."),
                                          QStringLiteral("n"), QStringLiteral("50000"));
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
    cli.addOptions({dbOpt, workOpt, runsOpt, onlyOpt, shellOpt, carsOpt, customersOpt, contractsOpt,
                    seedOpt, smallOpt, probeOpt});
    cli.process(app);

    // Nothing may wait for a clerk: every message box answers itself.
    DialogSeam::enableScripting(true);

    QTemporaryDir scratch;
    BenchContext ctx;
    ctx.workDir = cli.isSet(workOpt) ? cli.value(workOpt) : scratch.path();
    QDir().mkpath(ctx.workDir);
    ctx.runs = std::max(1, cli.value(runsOpt).toInt());
    DataGenerator::Sizes sizes;
    sizes.cars = cli.value(carsOpt).toInt();
    sizes.customers = cli.value(customersOpt).toInt();
    sizes.contracts = cli.value(contractsOpt).toInt();
    if (cli.isSet(smallOpt)) {
        sizes = {50, 500, 6, 2000};
        ctx.runs = cli.isSet(runsOpt) ? ctx.runs : 1;
    }
    const quint64 seed = cli.value(seedOpt).toULongLong();
    // One file per size and seed, so a later run with the same figures reuses it.
    const QString generatedName = QStringLiteral("bench-%1-%2-%3-%4.sqlite")
                                      .arg(sizes.cars)
                                      .arg(sizes.customers)
                                      .arg(sizes.contracts)
                                      .arg(seed);
    ctx.dbPath = cli.isSet(dbOpt) ? cli.value(dbOpt) : QDir(ctx.workDir).filePath(generatedName);
    ctx.sqliteShell = cli.isSet(shellOpt)
                          ? cli.value(shellOpt)
                          : QStandardPaths::findExecutable(QStringLiteral("sqlite3"));

    if (!cli.isSet(probeOpt) && !QFileInfo::exists(ctx.dbPath) &&
        !generate(ctx.dbPath, sizes, seed))
        return fail(QStringLiteral("could not generate ") + ctx.dbPath);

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
        bench::warmFile(ctx.dbPath);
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
        if (wanted("backup")) runBackupBenchmark(ctx);
    }
    resetCurrentDb();
    return code;
}
