#include "StartupBenchmark.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>

#include "BenchContext.h"
#include "Measure.h"
#include "data/IniFile.h"
#include "data/Settings.h"

namespace {

// Starts `program` and returns the time until it printed the clock of its first paint.
double firstPaintMs(const QString& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    const double start = bench::nowMs();
    process.start(program, {});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "startup: %s: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        if (process.state() != QProcess::NotRunning) process.kill();
        return -1;
    }
    bool ok = false;
    const double shown = process.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? shown - start : -1;
}

}  // namespace

void runStartupBenchmark(const BenchContext& ctx) {
    // The program reads its settings file from its own directory: a copy of the executable
    // lives beside one that points at the bench database.
    const QString programDir = QDir(ctx.workDir).filePath(QStringLiteral("startup"));
    QDir().mkpath(programDir);
    const QString program = QDir(programDir).filePath(QStringLiteral("carrental"));
    QFile::remove(program);
    IniFile ini(QDir(programDir).filePath(settings::kFileName));
    Result<> written =
        QFile::copy(QStringLiteral(CARRENTAL_PROGRAM), program)
            ? Result<>()
            : Result<>(Failure{QStringLiteral("cannot copy the program to %1").arg(programDir)});
    if (written)
        written = ini.write(settings::kSection, settings::kSqlDriver, QStringLiteral("QSQLITE"));
    if (written) {
        written = ini.write(settings::kSection, settings::kSqlDatabase,
                            QFileInfo(ctx.dbPath).absoluteFilePath());
    }
    if (!written) {
        std::fprintf(stderr, "startup: cannot prepare %s: %s\n", qPrintable(programDir),
                     qPrintable(written.failure().text));
        bench::printLine(QStringLiteral("startup"), -1, -1);
        return;
    }
    QProcessEnvironment withHook = QProcessEnvironment::systemEnvironment();
    withHook.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CARRENTAL_FIRST_PAINT_HOOK));
    const QString bare = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("carrental_startup_probe"));
    bench::sideBySide(
        QStringLiteral("startup"), ctx.runs, [&] { return firstPaintMs(program, withHook); },
        [&] { return firstPaintMs(bare, QProcessEnvironment::systemEnvironment()); });
}
