#include "MemoryBenchmark.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>

#include "BenchContext.h"
#include "Measure.h"
#include "ScreenOpener.h"
#include "data/Database.h"
#include "gui/browse/ListScreen.h"
#include "gui/browse/ListScreenConfig.h"

namespace {

ListScreenConfig configFor(const QString& which) {
    return which == QLatin1String("contracts") ? allContractsConfig()
                                               : screenConfig(QStringLiteral("frmFind"));
}

// The rows alone in a new SQLite file: every page it needs, nothing else of the shop's data.
double rowsFileMb(const BenchContext& ctx, const ListScreenConfig& config, const QString& which) {
    const QString path = QDir(ctx.workDir).filePath(QStringLiteral("rows-%1.sqlite").arg(which));
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
    ConnectionSettings settings;
    settings.database = path;
    double mb = -1;
    {
        Database rows(settings);
        Result<> copied = rows.open();
        if (copied)
            copied = rows.ExeSql(QStringLiteral("attach database ? as {src}"), {ctx.dbPath});
        if (copied) {
            copied = rows.ExeSql(
                QStringLiteral("create table {main}.{rows} as ") + config.statement, config.values);
        }
        if (copied) {
            const FirstValue pages = rows.GetFirstValue(QStringLiteral("pragma main.page_count"));
            const FirstValue size = rows.GetFirstValue(QStringLiteral("pragma main.page_size"));
            if (pages.number() && size.number())
                mb = *pages.number() * *size.number() / (1024.0 * 1024.0);
        } else {
            std::fprintf(stderr, "rows file: %s\n", qPrintable(copied.failure().text));
        }
    }
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
    return mb;
}

double probeMb(const BenchContext& ctx, const QString& which) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--db"), ctx.dbPath, QStringLiteral("--memory-probe"), which});
    if (!child.waitForFinished(10 * 60 * 1000) || child.exitCode() != 0) {
        std::fprintf(stderr, "memory probe: %s\n", child.readAllStandardError().constData());
        return -1;
    }
    std::fprintf(stderr, "%s", child.readAllStandardError().constData());
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2) return -1;
    return (figures[1].toDouble() - figures[0].toDouble()) / 1024.0;
}

}  // namespace

void runMemoryBenchmarks(const BenchContext& ctx) {
    for (const QString& which : {QStringLiteral("contracts"), QStringLiteral("query")}) {
        const double rows = rowsFileMb(ctx, configFor(which), which);
        // The peak of one process is one figure; a second run would only repeat it.
        bench::printLine(QStringLiteral("memory_%1_mb").arg(which), probeMb(ctx, which), rows);
    }
}

int memoryProbe(const BenchContext& ctx, const QString& which) {
    const ListScreenConfig config = configFor(which);
    const int expected = expectedRows(*ctx.db, config);
    if (expected < 0) return 1;
    ScreenOpener opener;
    // A small list opened and closed first brings in what every screen needs (widgets, styles,
    // the fonts of Chinese text), so the figure is what the rows cost.
    const ListScreenConfig small = screenConfig(QStringLiteral("frm会员类型Manage"));
    opener.open(small, expectedRows(*ctx.db, small));
    waitForPaint(opener.area().viewport());
    const long baseline = bench::residentKb();
    ListScreen* screen = nullptr;
    opener.open(config, expected, &screen);
    const long peak = bench::peakResidentKb();
    std::fprintf(stderr, "%s: %.1f MB above the baseline with the list open, %.1f MB at the peak\n",
                 qPrintable(which), (bench::residentKb() - baseline) / 1024.0,
                 (peak - baseline) / 1024.0);
    opener.close(screen);
    std::printf("%ld %ld\n", baseline, peak);
    return 0;
}
