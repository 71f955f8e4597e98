#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <memory>

#include "ListScreenFixture.h"
#include "data/Database.h"
#include "gui/browse/BrowseScreens.h"
#include "gui/browse/ListScreen.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "lists/ListController.h"
#include "lists/ListModel.h"
#include "lists/jobs/ListLoadJob.h"
#include "lists/jobs/ListViewJob.h"
#include "lists/storage/ListData.h"
#include "support/TestDatabase.h"

using namespace listtest;

namespace {

const QString kCustomers = QStringLiteral("frm客户信息Manage");

// Customers "客户1" … "客户n", inserted in one transaction, a few hundred rows a statement.
void seedCustomers(TestDatabase& tdb, int n) {
    Transaction tx(tdb.db());
    QVERIFY(tx.isActive());
    constexpr int kPerStatement = 250;
    for (int first = 1; first <= n; first += kPerStatement) {
        const int last = qMin(n, first + kPerStatement - 1);
        QStringList marks;
        QVariantList values;
        for (int i = first; i <= last; ++i) {
            marks << QStringLiteral("(?, ?)");
            values << QStringLiteral("客户%1").arg(i) << QStringLiteral("普通");
        }
        QVERIFY(tdb.exec(QStringLiteral("insert into {客户信息} ({客户名称}, {会员类型}) values ") +
                             marks.join(QLatin1Char(',')),
                         values));
    }
    QVERIFY(tx.commit());
}

// Holds the first load that hands over a batch right after it has posted that batch, until the
// test lets it go on; every later batch passes.
struct BatchGate {
    QSemaphore posted;
    QSemaphore released;
    std::atomic<int> batches{0};

    BatchGate() {
        ListLoadSeam::setAfterBatch([this] {
            if (batches.fetch_add(1) == 0) {
                posted.release();
                released.tryAcquire(1, 30000);
            }
        });
    }
    ~BatchGate() {
        released.release(100);
        ListLoadJob::waitForAll(30000);
        ListLoadSeam::setAfterBatch({});
    }
    // Blocks this thread, without running its events, until the first batch is posted.
    bool waitPosted() { return posted.tryAcquire(1, 30000); }
    void release() { released.release(); }
};

// Names in the order the grid shows them, and whether they are exactly 客户1 … 客户n.
bool showsCustomersInOrder(const ListScreen& s, int n) {
    const QStringList names = columnTexts(s, QStringLiteral("客户名称"));
    if (names.size() != n) {
        qWarning("%lld rows instead of %d", qlonglong(names.size()), n);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (names[i] != QStringLiteral("客户%1").arg(i + 1)) {
            qWarning("row %d shows %s", i, qPrintable(names[i]));
            return false;
        }
    }
    return true;
}

}  // namespace

class TestListScreenLoading : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    static std::unique_ptr<ListScreen> create() {
        std::unique_ptr<ListScreen> s(
            qobject_cast<ListScreen*>(ScreenRegistry::createList(kCustomers)));
        s->resize(1600, 600);
        return s;
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerBrowseScreens();
    }

    void init() {
        DialogSeam::clear();
        m_db = std::make_unique<TestDatabase>();
    }

    void cleanup() {
        ListViewSeam::setBeforePost({});
        ListController::setInlineViewRows(50000);
        QVERIFY(ListLoadJob::waitForAll(30000));
        m_db.reset();
    }

    void longSortAndFilterRunOffTheWindowsThread() {
        seedCustomers(*m_db, 30);
        auto s = create();
        s->show();
        QVERIFY(waitLoaded(*s));
        // Every sort and filter goes to a worker, and each is held there until released.
        ListController::setInlineViewRows(0);
        QSemaphore computed, release;
        ListViewSeam::setBeforePost([&] {
            computed.release();
            release.tryAcquire(1, 30000);
        });
        auto* status = child<QLabel>(*s, "lblLoadStatus");
        auto* grid = child<QTableView>(*s, "DG");
        const int nameColumn = s->model()->columnIndex(QStringLiteral("客户名称"));

        clickHeader(grid, nameColumn);
        QVERIFY(s->isBusy());
        QTRY_VERIFY(!status->isHidden());
        QCOMPARE(status->text(), QStringLiteral("正在排序…"));
        QVERIFY(showsCustomersInOrder(*s, 30));  // the grid keeps its rows meanwhile
        // The window answers the keyboard while the sort is computed.
        auto* value = child<QLineEdit>(*s, "Text1");
        value->setFocus();
        value->setText(QStringLiteral("客户"));
        QTest::keyClick(value, Qt::Key_1);
        QCOMPARE(value->text(), QStringLiteral("客户1"));

        // A filter asked for meanwhile filters the new order.
        child<QComboBox>(*s, "Combo1")->setEditText(QStringLiteral("客户名称"));
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(status->text(), QStringLiteral("正在筛选…"));
        release.release(2);
        QTRY_VERIFY(!s->isBusy());
        QVERIFY(status->isHidden());
        QStringList expected{QStringLiteral("客户1")};
        for (int i = 10; i <= 19; ++i) expected << QStringLiteral("客户%1").arg(i);
        QCOMPARE(columnTexts(*s, QStringLiteral("客户名称")), expected);
        QCOMPARE(s->model()->sortColumn(), nameColumn);
        QVERIFY(s->model()->isFiltered());

        // A window closed while a sort is computed is safe: the result goes nowhere.
        clickHeader(grid, nameColumn);
        QVERIFY(computed.tryAcquire(3, 30000));
        s.reset();
        release.release();
        QVERIFY(ListLoadJob::waitForAll(30000));
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void manyBatchesArriveCompleteAndInOrder() {
        const int n = 5000;  // several batches: the first hands over after 1,000 rows at most
        seedCustomers(*m_db, n);
        auto s = create();
        QAbstractItemModelTester tester(s->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy appended(s->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy finished(s.get(), &ListScreen::loadFinished);
        s->show();
        QVERIFY(s->isLoading());
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!s->isLoading());
        QVERIFY(!appended.isEmpty());
        QVERIFY(showsCustomersInOrder(*s, n));
        QCOMPARE(child<QComboBox>(*s, "Combo1")->count(), s->model()->columnCount());
        QVERIFY(child<QLabel>(*s, "lblLoadStatus")->isHidden());
        QVERIFY(child<QPushButton>(*s, "cmdCancelLoad")->isHidden());
        QVERIFY(child<QPushButton>(*s, "cmdFilter")->isEnabled());
        QVERIFY(child<QPushButton>(*s, "cmdPrint")->isEnabled());
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void reloadWhileLoadingLeavesOneCopy() {
        const int n = 3000;
        seedCustomers(*m_db, n);
        BatchGate gate;
        auto s = create();
        s->show();  // the first load starts
        QVERIFY(gate.waitPosted());
        // Its first batch waits in this thread's queue while the reload starts; it must be
        // dropped when it arrives.
        s->DataRefresh();
        gate.release();
        QVERIFY(waitLoaded(*s));
        QVERIFY(showsCustomersInOrder(*s, n));
        QCOMPARE(child<QComboBox>(*s, "Combo1")->count(), s->model()->columnCount());

        // Twice more in a row, without waiting in between.
        s->DataRefresh();
        s->DataRefresh();
        QVERIFY(waitLoaded(*s));
        QVERIFY(showsCustomersInOrder(*s, n));
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void closingWhileLoadingIsSafe() {
        seedCustomers(*m_db, 50000);
        {
            BatchGate gate;
            auto s = create();
            s->show();
            QVERIFY(gate.waitPosted());
            s.reset();  // a batch for it is posted and the worker is mid-way
            gate.release();
            QVERIFY(ListLoadJob::waitForAll(30000));
            QCOMPARE(gate.batches.load(), 1);  // it stopped at the next row
        }

        // Closed by its own button while the rows stream in.
        auto* s = create().release();
        s->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ListScreen> guard(s);
        s->show();
        QTRY_VERIFY(s->model()->rowCount() > 0);
        child<QPushButton>(*s, "cmdClose")->click();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(ListLoadJob::waitForAll(30000));
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void cancelKeepsTheRowsReadSoFar() {
        const int n = 5000;
        seedCustomers(*m_db, n);
        auto s = create();
        auto* cancel = child<QPushButton>(*s, "cmdCancelLoad");
        auto* status = child<QLabel>(*s, "lblLoadStatus");
        auto* filter = child<QPushButton>(*s, "cmdFilter");
        auto* value = child<QLineEdit>(*s, "Text1");
        auto* chooser = child<QComboBox>(*s, "Combo1");
        int partial = 0;
        {
            BatchGate gate;
            s->show();
            QVERIFY(gate.waitPosted());
            QTRY_VERIFY(s->model()->rowCount() > 0);
            partial = s->model()->rowCount();
            QVERIFY(partial < n);

            // While loading: the count so far and a way to stop; filter, sort and print wait.
            QVERIFY(s->isLoading());
            QVERIFY(!cancel->isHidden() && cancel->isEnabled());
            QCOMPARE(cancel->text(), QStringLiteral("取消"));
            QCOMPARE(status->text(), QStringLiteral("正在读取… %1 行").arg(partial));
            QVERIFY(!filter->isEnabled());
            QVERIFY(!child<QPushButton>(*s, "cmdPrint")->isEnabled());
            QVERIFY(!s->grid()->horizontalHeader()->sectionsClickable());
            QCOMPARE(chooser->count(), s->model()->columnCount());  // filled by the first batch
            chooser->setEditText(QStringLiteral("客户名称"));
            value->setText(QStringLiteral("客户1"));
            QTest::keyClick(value, Qt::Key_Return);
            s->DG_HeadClick(1);
            QCOMPARE(s->model()->rowCount(), partial);
            QCOMPARE(s->sortState(), QString());

            cancel->click();
            gate.release();
            QVERIFY(waitLoaded(*s));
        }
        QCOMPARE(s->model()->rowCount(), partial);
        QVERIFY(showsCustomersInOrder(*s, partial));
        QVERIFY(!status->isHidden());
        QVERIFY(status->text().contains(QStringLiteral("已取消")));
        QVERIFY(status->text().contains(QString::number(partial)));
        QVERIFY(cancel->isHidden());
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QVERIFY(s->grid()->geometry().bottom() < status->geometry().top());

        // The window goes on with what it has, then reloads everything. On a loaded machine the
        // first batch, cut by time, may be a few rows: the value is the last of them, which no
        // other row read so far contains.
        const QString last = QStringLiteral("客户%1").arg(partial);
        value->setText(last);
        filter->click();
        QCOMPARE(columnTexts(*s, QStringLiteral("客户名称")), QStringList{last});
        s->DG_HeadClick(1);
        QCOMPARE(s->sortState(), QStringLiteral("排序-升"));
        child<QPushButton>(*s, "cmdBack")->click();
        QVERIFY(waitLoaded(*s));
        QVERIFY(showsCustomersInOrder(*s, n));
        QVERIFY(status->isHidden());
        QCOMPARE(s->grid()->geometry().bottom(), s->height() - 1);
    }

    void connectionThatFailsShowsTheDriverText() {
        // The load opens a connection of its own; when that fails, its text is what the clerk
        // sees, and the window stays usable.
        ConnectionSettings bad = m_db->settings();
        bad.database = QDir(QDir::tempPath()).filePath(QStringLiteral("无此目录/无此库"));
        const Result<> opened = Database(bad).open();
        QVERIFY(!opened);
        const QString driverText = opened.failure().text;
        QVERIFY(!driverText.isEmpty());
        setCurrentDb(std::make_unique<Database>(bad));

        auto s = create();
        QSignalSpy finished(s.get(), &ListScreen::loadFinished);
        s->show();
        QVERIFY(finished.wait(30000));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{driverText});
        QCOMPARE(s->model()->rowCount(), 0);
        QVERIFY(child<QPushButton>(*s, "cmdFilter")->isEnabled());
        QVERIFY(child<QLabel>(*s, "lblLoadStatus")->isHidden());
        child<QPushButton>(*s, "cmdBack")->click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(DialogSeam::shownTexts(), (QStringList{driverText, driverText}));
    }
};

QTEST_MAIN(TestListScreenLoading)
#include "TestListScreenLoading.moc"
