#include "BackupBenchmark.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchContext.h"
#include "Measure.h"
#include "backup/DatabaseBackup.h"

namespace {

// The sqlite3 shell's own checked copy: `.backup` into a new file, then quick_check on it.
double shellBackupMs(const BenchContext& ctx, const QString& copy) {
    if (ctx.sqliteShell.isEmpty()) return -1;
    QFile::remove(copy);
    const QByteArray quoted = QFile::encodeName(copy).replace('\'', "''");
    const QByteArray script =
        ".backup '" + quoted + "'\n.open '" + quoted + "'\nPRAGMA quick_check;\n";
    QProcess shell;
    const double start = bench::nowMs();
    shell.start(ctx.sqliteShell, {QStringLiteral("-batch"), ctx.dbPath});
    if (!shell.waitForStarted()) return -1;
    shell.write(script);
    shell.closeWriteChannel();
    const bool ran = shell.waitForFinished(-1) && shell.exitCode() == 0;
    const double ms = bench::nowMs() - start;
    const QByteArray said = shell.readAllStandardOutput().trimmed();
    QFile::remove(copy);
    if (!ran || said != "ok") {
        std::fprintf(stderr, "backup_db anchor: %s %s\n", said.constData(),
                     shell.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

}  // namespace

void runBackupBenchmark(const BenchContext& ctx) {
    QTemporaryDir target(QDir(ctx.workDir).filePath(QStringLiteral("backup-XXXXXX")));
    if (!target.isValid()) {
        bench::printLine(QStringLiteral("backup_db"), -1, -1);
        return;
    }
    DatabaseBackup backup(ctx.dbPath);
    bench::sideBySide(
        QStringLiteral("backup_db"), ctx.runs,
        [&] {
            const double start = bench::nowMs();
            const Result<QString> copy = backup.backupTo(target.path());
            const double ms = bench::nowMs() - start;
            if (!copy) {
                std::fprintf(stderr, "backup_db: %s\n", qPrintable(copy.failure().text));
                return -1.0;
            }
            QFile::remove(*copy);
            return ms;
        },
        [&] {
            return shellBackupMs(ctx, QDir(target.path()).filePath(QStringLiteral("shell.sqlite")));
        });

    // The weekly full check of a copy, against the shell's integrity_check of the same file.
    const Result<QString> copy = backup.backupTo(target.path());
    if (!copy) {
        bench::printLine(QStringLiteral("backup_full_check"), -1, -1);
        return;
    }
    bench::sideBySide(
        QStringLiteral("backup_full_check"), ctx.runs,
        [&] {
            const double start = bench::nowMs();
            const Result<> sound = sqlitecopy::checkIntegrity(*copy);
            return sound ? bench::nowMs() - start : -1.0;
        },
        [&] {
            return bench::sqliteShellMs(ctx.sqliteShell, *copy,
                                        QStringLiteral("PRAGMA integrity_check"), {});
        });
    QFile::remove(*copy);
}
