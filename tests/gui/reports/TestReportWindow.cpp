#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMutex>
#include <QPushButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtTest>

#include "data/Database.h"
#include "gui/print/PaperPreview.h"
#include "gui/reports/ReportWindow.h"
#include "gui/shell/MainWindow.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/SpreadsheetExport.h"
#include "lists/jobs/ListWorkers.h"
#include "print/PaperLayout.h"
#include "print/PdfReader.h"
#include "reports/ReportsFixture.h"
#include "support/VerifyResult.h"
#include "support/WorkbookReader.h"

namespace {

const ReportDefinition& definition(const QString& title) {
    for (const ReportDefinition& d : reports::catalogue())
        if (d.title == title) return d;
    qFatal("no such report");
}

QStringList rowsOf(const QTableWidget* grid) {
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c) cells << grid->item(r, c)->text();
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// An access key pressed where the focus is; its button clicks a moment later, once `done` holds.
bool accessKey(QWidget* window, Qt::Key key, const std::function<bool()>& done) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key,
                    Qt::AltModifier);
    return QTest::qWaitFor(done);
}

// March's revenue by day, asked for as a clerk does: the grouping chosen, 查询 by its access key.
std::unique_ptr<ReportWindow> marchRevenue() {
    auto window = std::make_unique<ReportWindow>(definition(QStringLiteral("营业收入")));
    window->setClock([] { return ReportsFixture::now(); });
    window->show();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
    window->findChild<QComboBox*>(QStringLiteral("cboGrouping"))->setCurrentIndex(0);
    if (!accessKey(window.get(), Qt::Key_Q, [&] { return !window->table().columns.isEmpty(); }))
        return nullptr;
    return window;
}

// 营业收入 read through a stand-in for its load that can hold reads on their worker until the
// test lets them go, and fail a read with the database's own error for a statement it rejects.
struct ScriptedRevenue {
    static inline const QString kRejected = QStringLiteral("select {无此列} from {租车信息}");

    struct State {
        QSemaphore entered;  // a held read has begun
        QSemaphore released;
        QMutex mutex;
        int toHold = 0;  // the next reads to hold
        int toFail = 0;  // the next reads to fail
        int onWindowThread = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    ReportDefinition definition = ::definition(QStringLiteral("营业收入"));

    ScriptedRevenue() {
        QThread* windowThread = QThread::currentThread();
        definition.load = [s = state, real = definition.load, windowThread](
                              Database& db,
                              const ReportDefinition::Request& r) -> Result<ReportTable> {
            bool hold = false, fail = false;
            {
                QMutexLocker lock(&s->mutex);
                hold = s->toHold > 0 && s->toHold--;
                fail = s->toFail > 0 && s->toFail--;
                if (QThread::currentThread() == windowThread) ++s->onWindowThread;
            }
            if (hold) {
                s->entered.release();
                s->released.acquire();
            }
            if (fail) {
                const Result<Recordset> rejected = db.OpenRecordset(kRejected);
                if (rejected) return Failure{QStringLiteral("the statement was not rejected")};
                return rejected.failure();
            }
            return real(db, r);
        };
    }
    ~ScriptedRevenue() {
        state->released.release(16);
        listworkers::waitForLoads(30000);
    }
    void hold(int reads) {
        QMutexLocker lock(&state->mutex);
        state->toHold = reads;
    }
    void fail(int reads) {
        QMutexLocker lock(&state->mutex);
        state->toFail = reads;
    }
    // Waits with the event loop running: an access key clicks its button a moment later.
    bool entered() {
        return QTest::qWaitFor([&] { return state->entered.tryAcquire(); }, 30000);
    }
    void release() { state->released.release(); }
    // 查询 by its access key with `grouping` chosen, the read held on its worker.
    bool queryHeld(ReportWindow* window, int grouping) {
        hold(1);
        window->findChild<QComboBox*>(QStringLiteral("cboGrouping"))->setCurrentIndex(grouping);
        QTest::keyClick(window, Qt::Key_Q, Qt::AltModifier);
        return entered();
    }
};

std::unique_ptr<ReportWindow> shownWindow(const ReportDefinition& d) {
    auto window = std::make_unique<ReportWindow>(d);
    window->setClock([] { return ReportsFixture::now(); });
    window->show();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
    return window;
}

// Where an export is written, and the path the program would have opened it at.
struct ExportCatcher {
    QTemporaryDir dir;
    QString written;
    ExportCatcher() {
        ExportSeam::setOutputDirectory(dir.path());
        ExportSeam::setOpener([this](const QString& path) {
            written = path;
            return true;
        });
    }
};

// The shop, its 营业收入 read through the stand-in, and the window shown.
struct RevenueWindow {
    ReportsFixture shop;
    ScriptedRevenue revenue;
    std::unique_ptr<ReportWindow> window = shownWindow(revenue.definition);

    QTableWidget* grid() const {
        return window->findChild<QTableWidget*>(QStringLiteral("grdReport"));
    }
};

}  // namespace

class TestReportWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void cleanup() {
        DialogSeam::clear();
        PreviewSeam::clear();
        ExportSeam::setOutputDirectory(QString());
        ExportSeam::setOpener({});
    }

    void menuBeforeWindowsOpensEachReport() {
        ReportsFixture shop;
        MainWindow main;
        QList<QAction*> top = main.menuBar()->actions();
        int reportsAt = -1, windowsAt = -1;
        for (int i = 0; i < top.size(); ++i) {
            if (top[i]->objectName() == QLatin1String("mnuReports")) reportsAt = i;
            if (top[i]->objectName() == QLatin1String("mnuWindowTop")) windowsAt = i;
        }
        QVERIFY(reportsAt >= 0);
        QCOMPARE(reportsAt + 1, windowsAt);
        QCOMPARE(top[reportsAt]->text(), QStringLiteral("统计报表"));
        const QList<QAction*> items = top[reportsAt]->menu()->actions();
        QStringList captions;
        for (QAction* a : items) captions << a->text();
        QCOMPARE(captions,
                 (QStringList{"营业收入", "车辆利用率", "押金台账", "逾期统计", "客户排行"}));
        for (const ReportDefinition& d : reports::catalogue()) {
            main.findChild<QAction*>(QStringLiteral("mnu") + d.name)->trigger();
            auto* window = main.mdiArea()->findChild<ReportWindow*>(d.name);
            QVERIFY2(window, qPrintable(d.name));
            QTRY_COMPARE(window->table().title, d.title);
            QCOMPARE(window->findChild<QDateEdit*>(QStringLiteral("dtFrom"))->isVisibleTo(window),
                     d.hasPeriod);
        }
        QVERIFY(DialogSeam::shown().isEmpty());
    }

    void tableAndChartOfThePeriod() {
        ReportsFixture shop;
        auto window = marchRevenue();
        QVERIFY(window);
        auto* grid = window->findChild<QTableWidget*>(QStringLiteral("grdReport"));
        QCOMPARE(grid->horizontalHeaderItem(5)->text(), QStringLiteral("违章罚款"));
        QCOMPARE(grid->horizontalHeaderItem(6)->text(), QStringLiteral("合计"));
        QCOMPARE(rowsOf(grid), (QStringList{"2026-03-01 1 480.00 0.00 20.00 0.00 500.00",
                                            "2026-03-03 1 200.00 0.00 0.00 0.00 200.00",
                                            "2026-03-10 1 250.00 40.00 10.10 0.00 300.10",
                                            "2026-03-11 1 230.00 25.50 7.83 0.00 263.33"}));
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("lblNotes"))
                    ->text()
                    .contains(QStringLiteral("共 1263.43 元")));
        QChart* chart = window->findChild<QChartView*>(QStringLiteral("chartReport"))->chart();
        QCOMPARE(chart->title(), QStringLiteral("营业收入  2026-03-01 至 2026-03-31"));
        QCOMPARE(chart->series().size(), 4);  // a line each for rent, overtime, other, fines
        QStringList axes;
        for (QAbstractAxis* axis : chart->axes()) axes << axis->titleText();
        QCOMPARE(axes, (QStringList{"日期", "金额(元)"}));

        // Another grouping, the same period.
        window->findChild<QComboBox*>(QStringLiteral("cboGrouping"))->setCurrentIndex(3);
        QVERIFY(
            accessKey(window.get(), Qt::Key_Q, [&] { return window->table().rows.size() == 3; }));
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("京B00001"));
        QCOMPARE(grid->item(0, 6)->text(), QStringLiteral("800.10"));
    }

    void periodEndingBeforeItStartsIsRefused() {
        ReportsFixture shop;
        auto window = marchRevenue();
        QVERIFY(window);
        window->findChild<QDateEdit*>(QStringLiteral("dtTo"))->setDate(QDate(2026, 2, 1));
        QVERIFY(accessKey(window.get(), Qt::Key_Q, [] { return !DialogSeam::shown().isEmpty(); }));
        QCOMPARE(DialogSeam::shown().first().text, QStringLiteral("开始日期不能晚于结束日期!"));
    }

    void exportedAsShown() {
        ReportsFixture shop;
        const ExportCatcher exported;
        const QString& written = exported.written;
        auto window = marchRevenue();
        QVERIFY(window);
        QVERIFY(accessKey(window.get(), Qt::Key_E, [&] { return !written.isEmpty(); }));
        const QJsonArray sheets = workbook::readBack(written);
        QCOMPARE(sheets.size(), 1);
        const QJsonArray rows = sheets[0].toObject()[QStringLiteral("rows")].toArray();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0].toArray()[6].toObject(), workbook::textCell(QStringLiteral("合计")));
        QCOMPARE(rows[3].toArray()[0].toObject(), workbook::textCell(QStringLiteral("2026-03-10")));
        QCOMPARE(rows[3].toArray()[1].toObject(), workbook::numberCell(1));
        QCOMPARE(rows[3].toArray()[6].toObject(), workbook::numberCell(300.10));
    }

    void printedAndSavedAsPdf() {
        ReportsFixture shop;
        auto window = marchRevenue();
        QVERIFY(window);
        QVERIFY(
            accessKey(window.get(), Qt::Key_P, [] { return !PreviewSeam::opened().isEmpty(); }));
        const PaperJob& job = PreviewSeam::opened().first();
        QCOMPARE(job.title, QStringLiteral("营业收入"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(job.fileName);
        QVERIFY_RESULT(job.savePdf(pdf, paperPageLayout()));
        const QString text = pdfreader::squeezed(pdfreader::text(pdf));
        for (const char* expected : {"营业收入", "2026-03-01至2026-03-31", "租金", "超时费",
                                     "2026-03-10", "300.10", "共1263.43元"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(pdfreader::firstRadical(text), char16_t(0));
    }

    void readOffTheWindowsThread() {
        RevenueWindow f;
        QVERIFY(f.window);
        QSignalSpy shown(f.window.get(), &ReportWindow::shown);
        QVERIFY(f.revenue.queryHeld(f.window.get(), 1));  // by month
        // The read waits on its worker; the window answers meanwhile and says it is busy.
        QVERIFY(f.window->isBusy());
        auto* busy = f.window->findChild<QLabel*>(QStringLiteral("lblBusy"));
        QCOMPARE(busy->text(), QStringLiteral("正在查询…"));
        QCOMPARE(f.window->cursor().shape(), Qt::BusyCursor);
        auto* from = f.window->findChild<QDateEdit*>(QStringLiteral("dtFrom"));
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Up);
        QCOMPARE(from->date(), QDate(2027, 3, 1));
        QTest::keyClick(from, Qt::Key_Down);
        QCOMPARE(f.grid()->rowCount(), 0);
        QVERIFY(shown.isEmpty());

        f.revenue.release();
        QVERIFY(shown.wait(30000));
        QVERIFY(!f.window->isBusy());
        QVERIFY(busy->text().isEmpty());
        QCOMPARE(f.window->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(rowsOf(f.grid()), QStringList{"2026-03 4 1160.00 65.50 37.93 0.00 1263.43"});
        QChart* chart = f.window->findChild<QChartView*>(QStringLiteral("chartReport"))->chart();
        QCOMPARE(chart->series().size(), 4);  // a line each for rent, overtime, other, fines
        const auto* rent = static_cast<QLineSeries*>(chart->series().first());
        QCOMPARE(rent->count(), 1);
        QCOMPARE(rent->at(0).y(), 1160.0);
        QCOMPARE(f.revenue.state->onWindowThread, 0);
        QVERIFY(DialogSeam::shown().isEmpty());
    }

    void newerQueryOvertakesOlder() {
        RevenueWindow f;
        QVERIFY(f.window);
        QSignalSpy shown(f.window.get(), &ReportWindow::shown);
        QVERIFY(f.revenue.queryHeld(f.window.get(), 0));  // by day
        f.window->findChild<QComboBox*>(QStringLiteral("cboGrouping"))->setCurrentIndex(3);
        QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::AltModifier);  // by car, read at once
        QVERIFY(shown.wait(30000));
        const QStringList byCar = rowsOf(f.grid());
        QCOMPARE(byCar.size(), 3);
        QVERIFY2(byCar.first().startsWith(QStringLiteral("京B00001 ")), qPrintable(byCar.first()));

        // The older read ends after the newer one and is dropped.
        f.revenue.release();
        QVERIFY(listworkers::waitForLoads(30000));
        QCoreApplication::processEvents();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(rowsOf(f.grid()), byCar);
        QCOMPARE(f.window->table().columns.first().header, QStringLiteral("车牌号码"));
        QVERIFY(!f.window->isBusy());
    }

    void exportedOncePressedWhileReading() {
        const ExportCatcher exported;
        const QString& written = exported.written;
        RevenueWindow f;
        QVERIFY(f.window);
        QVERIFY(f.revenue.queryHeld(f.window.get(), 1));
        QTest::keyClick(f.window.get(), Qt::Key_E, Qt::AltModifier);
        QTest::qWait(50);
        QVERIFY(written.isEmpty());  // nothing to export before the read ends
        f.revenue.release();
        QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), 30000);
        const QJsonArray rows =
            workbook::readBack(written)[0].toObject()[QStringLiteral("rows")].toArray();
        QCOMPARE(rows.size(), 2);  // the month's row under the header
        QCOMPARE(rows[1].toArray()[0].toObject(), workbook::textCell(QStringLiteral("2026-03")));
    }

    void closedWhileReading() {
        RevenueWindow f;
        QVERIFY(f.window);
        QPointer<ReportWindow> alive(f.window.get());
        QVERIFY(f.revenue.queryHeld(f.window.get(), 0));
        f.window.release()->close();  // deleted once the event loop runs
        QTRY_VERIFY(!alive);
        f.revenue.release();
        QVERIFY(listworkers::waitForLoads(30000));
        QCoreApplication::processEvents();
        QVERIFY(DialogSeam::shown().isEmpty());
    }

    void databaseErrorShownAndWindowStillUsable() {
        RevenueWindow f;
        QVERIFY(f.window);
        // The driver's text, as another connection like the window's words it.
        Database probe(CurrentDb().settings());
        QVERIFY_RESULT(probe.open());
        const Result<Recordset> rejected = probe.OpenRecordset(ScriptedRevenue::kRejected);
        QVERIFY(!rejected);
        QVERIFY(!rejected.failure().text.isEmpty());
        f.window->findChild<QComboBox*>(QStringLiteral("cboGrouping"))->setCurrentIndex(1);
        f.revenue.fail(1);
        QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!DialogSeam::shown().isEmpty(), 30000);
        QCOMPARE(DialogSeam::shownTexts(), QStringList{rejected.failure().text});
        QVERIFY(!f.window->isBusy());
        QVERIFY(f.window->table().columns.isEmpty());

        QSignalSpy shown(f.window.get(), &ReportWindow::shown);
        QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::AltModifier);
        QVERIFY(shown.wait(30000));
        QCOMPARE(rowsOf(f.grid()), QStringList{"2026-03 4 1160.00 65.50 37.93 0.00 1263.43"});
        QCOMPARE(DialogSeam::shown().size(), 1);
    }
};

QTEST_MAIN(TestReportWindow)
#include "TestReportWindow.moc"
