#include "StartupBenchmark.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#include "BenchContext.h"
#include "Measure.h"
#include "data/IniFile.h"
#include "data/Settings.h"

namespace {

double probeMs(const QString& probe, const QString& argument) {
    QProcess process;
    const double start = bench::nowMs();
    process.start(probe, {argument});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "startup probe: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    bool ok = false;
    const double shown = process.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? shown - start : -1;
}

}  // namespace

void runStartupBenchmark(const BenchContext& ctx) {
    const QString probe = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("carrental_startup_probe"));
    const QString programDir = QDir(ctx.workDir).filePath(QStringLiteral("startup"));
    QDir().mkpath(programDir);
    IniFile ini(QDir(programDir).filePath(settings::kFileName));
    Result<> written =
        ini.write(settings::kSection, settings::kSqlDriver, QStringLiteral("QSQLITE"));
    if (written) {
        written = ini.write(settings::kSection, settings::kSqlDatabase,
                            QFileInfo(ctx.dbPath).absoluteFilePath());
    }
    if (!written) {
        std::fprintf(stderr, "startup: %s\n", qPrintable(written.failure().text));
        bench::printLine(QStringLiteral("startup"), -1, -1);
        return;
    }
    bench::sideBySide(
        QStringLiteral("startup"), ctx.runs, [&] { return probeMs(probe, programDir); },
        [&] { return probeMs(probe, QStringLiteral("--bare")); });
}
