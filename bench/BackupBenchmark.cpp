#include "BackupBenchmark.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchContext.h"
#include "Measure.h"
#include "backup/DatabaseBackup.h"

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
            const QString copy = QDir(target.path()).filePath(QStringLiteral("plain.sqlite"));
            const double start = bench::nowMs();
            const bool copied = QFile::copy(ctx.dbPath, copy);
            const double ms = bench::nowMs() - start;
            QFile::remove(copy);
            return copied ? ms : -1.0;
        });
}
