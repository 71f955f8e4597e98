#include "DashboardBenchmark.h"

#include <QProcess>
#include <cstdio>

#include "BenchContext.h"
#include "Measure.h"
#include "data/Database.h"
#include "desk/DeskQueries.h"
#include "gui/desk/DeskWindow.h"

namespace {

// The generated shop's last day: its open contracts were signed in the month before 2025-01-01.
QDateTime benchNow() {
    return QDateTime(QDate(2024, 12, 31), QTime(17, 0));
}

// All statements in one shell process, each with its own values, as the screen sends them.
double shellMs(const BenchContext& ctx, const QList<DeskQueries::Statement>& statements) {
    if (ctx.sqliteShell.isEmpty()) return -1;
    QByteArray script;
    for (const DeskQueries::Statement& s : statements) {
        script += ".parameter clear\n";
        for (int i = 0; i < s.values.size(); ++i) {
            const QVariant value = ctx.db->bindable(s.values[i]);
            QString literal = value.toString();
            if (value.metaType().id() == QMetaType::QString)
                literal = QLatin1Char('\'') +
                          literal.replace(QLatin1Char('\''), QStringLiteral("''")) +
                          QLatin1Char('\'');
            script += QStringLiteral(".parameter set ?%1 %2\n").arg(i + 1).arg(literal).toUtf8();
        }
        script += ctx.db->expand(s.sql).toUtf8() + ";\n";
    }
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    const double start = bench::nowMs();
    shell.start(ctx.sqliteShell, {QStringLiteral("-batch"), ctx.dbPath});
    if (!shell.waitForStarted()) return -1;
    shell.write(script);
    shell.closeWriteChannel();
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return bench::nowMs() - start;
}

}  // namespace

void runDashboardBenchmark(const BenchContext& ctx) {
    const QDateTime now = benchNow();
    DeskQueries queries(*ctx.db);
    const QList<DeskQueries::Statement> statements = queries.statements(now);
    bool reported = false;
    bench::sideBySide(
        QStringLiteral("dashboard"), ctx.runs,
        [&] {
            const double start = bench::nowMs();
            const Result<DeskFigures> figures = queries.load(now);
            const double took = bench::nowMs() - start;
            if (!figures) {
                std::fprintf(stderr, "dashboard: %s\n", qPrintable(figures.failure().text));
                return -1.0;
            }
            if (!reported) {
                reported = true;
                std::fprintf(
                    stderr, "dashboard: %d due today, %d overdue, %d cars free, deposits %s\n",
                    int(figures->dueToday.size()), int(figures->overdue.size()),
                    figures->cars.available, qPrintable(desk::centsText(figures->depositCents)));
            }
            return took;
        },
        [&] { return shellMs(ctx, statements); });

    DeskWindow desk;
    desk.setClock([now] { return now; });
    desk.resize(1200, 800);
    desk.show();
    bench::sideBySide(
        QStringLiteral("dashboard_shown"), ctx.runs,
        [&] {
            const double start = bench::nowMs();
            desk.refresh();
            desk.repaint();
            return bench::nowMs() - start;
        },
        [&] { return shellMs(ctx, statements); });
}
