#include "CalendarBenchmark.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QtCharts/QChartView>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchContext.h"
#include "Measure.h"
#include "ScreenOpener.h"
#include "booking/FleetSchedule.h"
#include "data/Database.h"
#include "gui/booking/FleetCalendarModel.h"
#include "gui/booking/FleetCalendarWindow.h"
#include "gui/reports/ReportWindow.h"
#include "gui/util/Dialogs.h"
#include "reports/ReportCatalogue.h"

namespace {

const QDate kMonth(2024, 12, 1);
const ReportPeriod kYear{QDate(2024, 1, 1), QDate(2024, 12, 31)};

struct WindowRead {
    double readMs = -1;   // from the request until the window has the result
    double stallMs = -1;  // the longest the event loop did not run, until the result was painted
};

// Asks `window` for a read and runs the event loop until `done` has fired and `painted` has
// painted after it, a 2 ms timer measuring how long the loop went without running meanwhile.
template <typename Window, typename Signal>
WindowRead readInWindow(Window* window, Signal done, QWidget* painted,
                        const std::function<void()>& ask) {
    WindowRead r;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(2);
    double last = 0, longest = 0;
    // A failed read is told in a message box, and its window waits for nothing more.
    const qsizetype told = DialogSeam::shown().size();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = bench::nowMs();
        longest = std::max(longest, now - last);
        last = now;
        if (DialogSeam::shown().size() != told) loop.quit();
    });
    const double start = bench::nowMs();
    QObject::connect(window, done, &loop, [&] {
        r.readMs = bench::nowMs() - start;
        loop.quit();
    });
    QTimer::singleShot(10 * 60 * 1000, &loop, &QEventLoop::quit);
    last = start;
    tick.start();
    ask();  // on the window's thread: part of the stall
    if (r.readMs < 0) loop.exec();
    const bool shown = r.readMs >= 0 && waitForPaint(painted);
    tick.stop();
    r.stallMs = std::max(longest, bench::nowMs() - last);
    if (!shown) {
        if (DialogSeam::shown().size() != told)
            std::fprintf(stderr, "%s\n", qPrintable(DialogSeam::shown().last().text));
        r = {};
    }
    return r;
}

// A read the window did not show fails the run: its figures would be of the runs left.
void printRuns(const BenchContext& ctx, const QString& name, const QString& stall,
               const std::vector<WindowRead>& runs, const std::vector<double>& anchor) {
    std::vector<double> read, stalled;
    for (const WindowRead& r : runs) {
        if (r.readMs < 0) {
            failLine(ctx, name, QStringLiteral("the window did not show its read"));
            return;
        }
        read.push_back(r.readMs);
        stalled.push_back(r.stallMs);
    }
    bench::printLine(name, bench::median(read), bench::median(anchor));
    bench::printLine(stall, bench::median(stalled), -1);
}

// Both windows on the current database, `suffix` naming it in the lines.
void windowLines(const BenchContext& ctx, const QString& suffix) {
    Database& db = CurrentDb();
    const QDateTime now = benchNow();
    {
        FleetCalendarWindow window;
        window.setClock(benchNow);
        window.resize(1600, 1000);
        window.show();
        window.findChild<QComboBox*>(QStringLiteral("cboSpan"))->setCurrentIndex(2);  // 一月
        QWidget* grid = window.findChild<QTableView*>(QStringLiteral("grdSchedule"))->viewport();
        // To the month measured, untimed; the read the span's choice started is overtaken.
        readInWindow(&window, &FleetCalendarWindow::refreshed, grid,
                     [&] { window.moveBy(int(window.firstDay().daysTo(kMonth))); });
        std::vector<WindowRead> runs;
        std::vector<double> anchor;
        for (int i = 0; i < ctx.runs; ++i) {
            runs.push_back(readInWindow(&window, &FleetCalendarWindow::refreshed, grid,
                                        [&] { window.refresh(); }));
            const double start = bench::nowMs();
            const Result<QList<FleetSchedule::Car>> cars =
                FleetSchedule::load(db, {}, QDateTime(kMonth, QTime(0, 0)),
                                    QDateTime(kMonth.addDays(31), QTime(0, 0)), now);
            anchor.push_back(cars ? bench::nowMs() - start : -1);
        }
        std::fprintf(stderr, "calendar%s: %d cars from %s\n", qPrintable(suffix),
                     window.model()->rowCount(),
                     qPrintable(window.firstDay().toString(Qt::ISODate)));
        printRuns(ctx, QStringLiteral("calendar_read") + suffix,
                  QStringLiteral("ui_stall_calendar") + suffix, runs, anchor);
    }

    const ReportDefinition* revenue = nullptr;
    for (const ReportDefinition& d : reports::catalogue())
        if (d.title == QStringLiteral("营业收入")) revenue = &d;
    ReportWindow window(*revenue);
    window.setClock(benchNow);
    window.resize(1600, 1000);
    window.show();
    window.findChild<QDateEdit*>(QStringLiteral("dtFrom"))->setDate(kYear.first);
    window.findChild<QDateEdit*>(QStringLiteral("dtTo"))->setDate(kYear.last);
    window.findChild<QComboBox*>(QStringLiteral("cboGrouping"))->setCurrentIndex(0);  // by day
    QWidget* chart = window.findChild<QChartView*>(QStringLiteral("chartReport"))->viewport();
    std::vector<WindowRead> runs;
    std::vector<double> anchor;
    for (int i = 0; i < ctx.runs; ++i) {
        runs.push_back(
            readInWindow(&window, &ReportWindow::shown, chart, [&] { window.refresh(); }));
        const double start = bench::nowMs();
        const Result<ReportTable> table = revenue->load(db, {kYear, 0, now});
        anchor.push_back(table ? bench::nowMs() - start : -1);
    }
    std::fprintf(stderr, "report_window%s: %d rows\n", qPrintable(suffix),
                 int(window.table().rows.size()));
    printRuns(ctx, QStringLiteral("report_window") + suffix,
              QStringLiteral("ui_stall_report_window") + suffix, runs, anchor);
}

void paintLine(const BenchContext& ctx) {
    const Result<QList<FleetSchedule::Car>> cars =
        FleetSchedule::load(*ctx.db, {}, QDateTime(kMonth, QTime(0, 0)),
                            QDateTime(kMonth.addDays(31), QTime(0, 0)), benchNow());
    if (!cars) {
        failLine(ctx, QStringLiteral("calendar_paint"), cars.failure().text);
        return;
    }
    std::fprintf(stderr, "calendar: %d cars\n", int(cars->size()));
    FleetCalendarModel model;
    QTableView view;
    view.setModel(&model);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view.resize(1600, 1000);
    view.show();
    // A view not yet on screen paints nothing: the figure would be the model's alone.
    if (!waitForPaint(view.viewport())) {
        bench::printLine(QStringLiteral("calendar_paint"), -1, -1);
        return;
    }
    bench::sideBySide(
        QStringLiteral("calendar_paint"), ctx.runs,
        [&] {
            const double start = bench::nowMs();
            model.setSchedule(*cars, kMonth, 31);
            return waitForPaint(view.viewport()) ? bench::nowMs() - start : -1;
        },
        [] { return -1.0; });
}

}  // namespace

void runCalendarBenchmark(BenchContext& ctx) {
    paintLine(ctx);
    windowLines(ctx, QString());
    if (!ctx.hasServer()) return;

    // The windows read through CurrentDb()'s settings: the server's for these lines.
    for (const ConnectionSettings& settings : {ctx.psql, ctx.odbc}) {
        const bool odbc = settings.backend == ConnectionSettings::Backend::Odbc;
        const QString suffix = odbc ? QStringLiteral("_odbc") : QStringLiteral("_psql");
        auto db = std::make_unique<Database>(settings);
        if (const Result<> opened = db->open(); !opened) {
            failLine(ctx, QStringLiteral("calendar") + suffix, opened.failure().text);
            continue;
        }
        setCurrentDb(std::move(db));
        windowLines(ctx, suffix);
    }
    ConnectionSettings back;
    back.database = ctx.dbPath;
    setCurrentDb(std::make_unique<Database>(back));
    ctx.db = &CurrentDb();
    static_cast<void>(ctx.db->open());
}
