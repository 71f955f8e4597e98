#include "DashboardBenchmark.h"

#include <QFile>
#include <cstdio>

#include "BenchContext.h"
#include "Measure.h"
#include "ServerData.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "desk/DeskQueries.h"
#include "desk/DeskReminders.h"
#include "gui/desk/DeskWindow.h"
#include "rental/Money.h"

namespace {

// All statements in one shell process, each with its own values, as the screen sends them.
double shellMs(const BenchContext& ctx, const QList<DeskQueries::Statement>& statements) {
    QList<bench::ShellStatement> script;
    for (const DeskQueries::Statement& s : statements)
        script << bench::forShell(*ctx.db, s.sql, s.values);
    return bench::sqliteShellMs(ctx.sqliteShell, ctx.dbPath, script);
}

// The cars' papers and service intervals spread over the year around the shop's last day, so
// that the reminders have rows to find and every car's readings are looked up. A database of
// an earlier build gets the step's columns first.
Result<> fillPapers(Database& db) {
    const FirstValue has = db.GetFirstValue(
        db.dialect() == QLatin1String("sqlite")
            ? QStringLiteral("select count(*) from pragma_table_info(?) where name = ?")
            : QStringLiteral("select count(*) from information_schema.columns "
                             "where table_name = ? and column_name = ?"),
        {schema::kCars, schema::kInspectionEnd});
    if (!has.hasValue()) return has.failure();
    if (has.value().toInt() == 0) {
        QFile step(QStringLiteral(":/schema/upgrade-7-%1.sql").arg(db.dialect()));
        if (!step.open(QIODevice::ReadOnly)) return Failure{QStringLiteral("no papers' step")};
        if (const Result<> added = db.executeScript(QString::fromUtf8(step.readAll())); !added)
            return added;
    }
    const QDate last = QDate(2024, 12, 31);
    return db.ExeSql(
        QStringLiteral("update {%1} set {%2} = ?, {%3} = ?, {%4} = ?, {%5} = ?, "
                       "{%6} = ?")
            .arg(schema::kCars, schema::kCompulsoryInsuranceEnd, schema::kCommercialInsuranceEnd,
                 schema::kInspectionEnd, schema::kServiceIntervalKm,
                 schema::kServiceIntervalMonths),
        {last.addDays(20).toString(Qt::ISODate), last.addDays(200).toString(Qt::ISODate),
         last.addDays(-3).toString(Qt::ISODate), 5000, 6});
}

void remindersLine(const BenchContext& ctx, Database& db, const QString& name,
                   const std::function<double()>& anchor) {
    const QDate today = benchNow().date();
    DeskReminders reminders(db);
    bool reported = false;
    bench::sideBySide(
        name, ctx.runs,
        [&] {
            const double start = bench::nowMs();
            const Result<QList<Reminder>> found =
                reminders.load(today, DeskReminders::kDefaultDays);
            const double took = bench::nowMs() - start;
            if (!found) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(name),
                             qPrintable(found.failure().text));
                return -1.0;
            }
            if (!reported) {
                reported = true;
                const ReminderCounts c = DeskReminders::counts(*found);
                std::fprintf(stderr, "%s: %d papers, %d services, %d licences\n", qPrintable(name),
                             c.papers, c.services, c.licences);
            }
            return took;
        },
        anchor);
}

// The home screen's reminders at the generated shop's size, on SQLite and, with a server, on
// PostgreSQL through QPSQL, each beside its engine's own shell running the same statements.
void runRemindersBenchmark(const BenchContext& ctx) {
    if (const Result<> filled = fillPapers(*ctx.db); !filled) {
        std::fprintf(stderr, "reminders: %s\n", qPrintable(filled.failure().text));
        return;
    }
    const QList<DeskReminders::Statement> statements =
        DeskReminders(*ctx.db).statements(benchNow().date(), DeskReminders::kDefaultDays);
    QList<DeskQueries::Statement> asShell;
    for (const DeskReminders::Statement& s : statements) asShell.append({s.sql, s.values});
    remindersLine(ctx, *ctx.db, QStringLiteral("reminders"), [&] { return shellMs(ctx, asShell); });
    if (!ctx.hasServer()) return;
    Database server(ctx.psql);
    if (const Result<> opened = server.open(); !opened) {
        std::fprintf(stderr, "reminders_psql: %s\n", qPrintable(opened.failure().text));
        return;
    }
    if (const Result<> filled = fillPapers(server); !filled) {
        std::fprintf(stderr, "reminders_psql: %s\n", qPrintable(filled.failure().text));
        return;
    }
    QList<bench::ShellStatement> script;
    for (const DeskReminders::Statement& s :
         DeskReminders(server).statements(benchNow().date(), DeskReminders::kDefaultDays))
        script << bench::forShell(server, s.sql, s.values);
    remindersLine(ctx, server, QStringLiteral("reminders_psql"),
                  [&] { return bench::psqlShellMs(ctx.psqlShell, ctx.psql, script); });
}

}  // namespace

void runDashboardBenchmark(const BenchContext& ctx) {
    // A database generated by an earlier build lacks the home screen's indexes; the step only
    // adds what is missing.
    Q_INIT_RESOURCE(schema);
    QFile step(QStringLiteral(":/schema/upgrade-2-sqlite.sql"));
    if (!step.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dashboard: the index step is missing from the program\n");
    } else if (const Result<> added = ctx.db->executeScript(QString::fromUtf8(step.readAll()));
               !added) {
        std::fprintf(stderr, "dashboard: indexes: %s\n", qPrintable(added.failure().text));
    }

    // The home screen reads the reminders as well, from the papers' columns.
    if (const Result<> filled = fillPapers(*ctx.db); !filled)
        std::fprintf(stderr, "dashboard: papers: %s\n", qPrintable(filled.failure().text));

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
                std::fprintf(stderr,
                             "dashboard: %d due today, %d overdue, %d cars free, deposits %s\n",
                             int(figures->dueToday.size()), int(figures->overdue.size()),
                             figures->cars.available, qPrintable(figures->deposit.fixedText()));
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

    runRemindersBenchmark(ctx);
}
