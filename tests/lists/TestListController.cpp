#include <QCoreApplication>
#include <QEvent>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <climits>
#include <memory>
#include <vector>

#include "data/Database.h"
#include "lists/ListController.h"
#include "lists/ListModel.h"
#include "lists/jobs/ListLoadJob.h"
#include "lists/jobs/ListViewJob.h"
#include "lists/read/ListLoader.h"
#include "lists/storage/ListData.h"
#include "lists/view/ListViewChange.h"

// The work behind a list screen, driven without any window: it links the list engine alone.
namespace {

constexpr int kRows = 3000;
const QString kStatement = QStringLiteral("select id, name from people order by id");

// Holds the first job that reaches the seam until the test lets it go on; later ones pass.
struct Gate {
    QSemaphore reached;
    QSemaphore released;
    std::atomic<int> passes{0};

    std::function<void()> hook() {
        return [this] {
            if (passes.fetch_add(1) == 0) {
                reached.release();
                released.tryAcquire(1, 30000);
            }
        };
    }
    ~Gate() { released.release(100); }
};

// Rows in the model's order: "p1" ... "pN" when loaded, or their reverse once sorted descending.
QStringList names(const ListModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) out << model.value(r, 1).toString();
    return out;
}

QStringList people(int n, bool descending = false) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QStringLiteral("p%1").arg(descending ? n + 1 - i : i);
    return out;
}

// n rows of two columns, made by the statement itself.
QString counted(int n) {
    return QStringLiteral(
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
               "select i as id, 'p' || i as name from n")
        .arg(n);
}

// The screen's batching, cut by rows alone: on a loaded machine a batch cut by time could hold
// any number of rows.
ListBatching byRows() {
    ListBatching batching;
    batching.firstMs = INT_MAX;
    batching.laterMs = INT_MAX;
    return batching;
}

// Counts the queued calls an object is sent.
class QueuedCalls : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++count;
        return false;
    }
    int count = 0;
};

// First rows that stay unshown until the reader has to wait for them.
class TestHold : public ListHold {
public:
    void begin() { m_held = true; }
    bool isHeld() override { return m_held; }
    void waitUntilShown() override {
        if (m_held) ++waits;
        m_held = false;
    }
    int waits = 0;

private:
    bool m_held = false;
};

}  // namespace

class TestListController : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ConnectionSettings m_settings;

    struct Screen {
        ListModel model;
        ListController controller{&model};
        QSignalSpy settled{&controller, &ListController::loadSettled};
        QSignalSpy batches{&controller, &ListController::batchShown};
    };

    bool settle(Screen& s, int count = 1) {
        return QTest::qWaitFor([&] { return s.settled.count() >= count; }, 30000);
    }

    // Starts the load and waits until the gate holds it, its first batch posted.
    bool startHeld(Screen& s, Gate& gate) {
        ListLoadSeam::setAfterBatch(gate.hook());
        s.controller.reload(m_settings, kStatement, {}, false);
        return gate.reached.tryAcquire(1, 30000);
    }

    static ListReadOutcome outcomeOf(const QSignalSpy& spy, int i) {
        return spy.at(i).at(0).value<ListReadOutcome>();
    }

private slots:
    void initTestCase() {
        qRegisterMetaType<ListReadOutcome>();
        QVERIFY(m_dir.isValid());
        m_settings.backend = ConnectionSettings::Backend::Sqlite;
        m_settings.database = m_dir.filePath(QStringLiteral("people.sqlite"));
        Database db(m_settings);
        QVERIFY(db.open());
        const auto made = db.executeScript(
            QStringLiteral("create table people (id integer primary key, name text);\n"
                           "insert into people (id, name) with recursive n(i) as (select 1 union "
                           "all select i + 1 from n where i < %1) select i, 'p' || i from n;")
                .arg(kRows));
        QVERIFY2(made, qPrintable(made.failure().text));
    }

    void cleanup() {
        ListLoadSeam::setAfterBatch({});
        ListViewSeam::setBeforePost({});
        ListController::setInlineViewRows(50000);
        QVERIFY(ListLoadJob::waitForAll(30000));
    }

    // While the first rows are being shown the reader reads on, and hands over what it read
    // meanwhile as one batch: at once at the end of a short list, else once they are shown, no
    // larger than any other batch.
    void rowsReadWhileHeldComeAsOneBatch_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<std::vector<int>>("batches");
        // For each batch: whether the first rows were still unshown when it was handed over.
        QTest::addColumn<QList<bool>>("whileHeld");
        const int most = ListBatching().maxRows;
        QTest::newRow("short") << 3000 << std::vector<int>{100, 2900} << QList<bool>{true, true};
        QTest::newRow("long") << 40000 << std::vector<int>{100, most, most, 40000 - 100 - 2 * most}
                              << QList<bool>{true, false, false, false};
    }
    void rowsReadWhileHeldComeAsOneBatch() {
        QFETCH(int, rows);
        QFETCH(std::vector<int>, batches);
        QFETCH(QList<bool>, whileHeld);
        Database db(m_settings);
        QVERIFY(db.open());
        TestHold hold;
        std::vector<int> got;
        QList<bool> held;
        const ListReadOutcome outcome = ListLoader::stream(
            db, counted(rows), {}, nullptr, byRows(),
            [&](std::shared_ptr<ListData> batch, bool) {
                if (got.empty()) hold.begin();
                got.push_back(batch->rowCount());
                held.push_back(hold.isHeld());
            },
            &hold);
        QVERIFY(outcome.complete());
        QCOMPARE(got, batches);
        QCOMPARE(held, whileHeld);
        // The long list waited once, with a full batch read.
        QCOMPARE(hold.waits, whileHeld.count(false) > 0 ? 1 : 0);
    }

    // The batches a screen's model receives from a load that holds after its first batch, shown
    // at once or never, against one that does not hold.
    void batchesTheModelReceives_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<std::vector<int>>("batches");
        const int most = ListBatching().maxRows;
        const std::vector<int> longList{100, most, most, 40000 - 100 - 2 * most};
        QTest::newRow("short, never shown") << 3000 << true << false << std::vector<int>{100, 2900};
        QTest::newRow("short, shown") << 3000 << true << true << std::vector<int>{100, 2900};
        QTest::newRow("short, no hold")
            << 3000 << false << false << std::vector<int>{100, 200, 400, 800, 1500};
        QTest::newRow("long, never shown") << 40000 << true << false << longList;
        QTest::newRow("long, shown") << 40000 << true << true << longList;
    }
    void batchesTheModelReceives() {
        QFETCH(int, rows);
        QFETCH(bool, hold);
        QFETCH(bool, shown);
        QFETCH(std::vector<int>, batches);
        QObject receiver;
        std::vector<int> got;
        bool done = false;
        std::shared_ptr<ListLoadJob> job;
        job = ListLoadJob::start(
            &receiver, {m_settings, counted(rows), {}, byRows(), hold},
            [&](std::shared_ptr<ListData> batch) {
                got.push_back(batch->rowCount());
                if (got.size() == 1) {
                    QCOMPARE(job->holdsAfterFirstBatch(), hold);
                    if (shown) job->firstBatchShown();
                }
            },
            [&](const ListReadOutcome& outcome) {
                QVERIFY(outcome.complete());
                done = true;
            });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 30000));
        QCOMPARE(got, batches);
    }

    // The receiver is a batch's only holder (the model frees an emptied batch on a worker only
    // then), held after its first batch or not.
    void theReceiverHoldsEachBatchAlone_data() {
        QTest::addColumn<bool>("hold");
        QTest::newRow("held") << true;
        QTest::newRow("not held") << false;
    }
    void theReceiverHoldsEachBatchAlone() {
        QFETCH(bool, hold);
        QObject receiver;
        std::vector<long> holders;
        bool done = false;
        ListLoadJob::start(
            &receiver, {m_settings, counted(3000), {}, byRows(), hold},
            [&](std::shared_ptr<ListData> batch) { holders.push_back(batch.use_count()); },
            [&](const ListReadOutcome& outcome) {
                QVERIFY(outcome.complete());
                done = true;
            });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 30000));
        QVERIFY(holders.size() > 1);
        QCOMPARE(holders, std::vector<long>(holders.size(), 1));
    }

    // A reload while a load runs: the older load's rows never show, and only the newer settles.
    void reloadDropsTheOlderLoad() {
        Gate gate;
        Screen s;
        QVERIFY(startHeld(s, gate));
        QVERIFY(s.controller.isLoading());
        s.controller.reload(m_settings, kStatement, {}, false);
        gate.released.release();
        QVERIFY(settle(s));
        QTest::qWait(50);  // anything the first load still posted would arrive meanwhile
        QCOMPARE(s.settled.count(), 1);
        QVERIFY(outcomeOf(s.settled, 0).complete());
        QCOMPARE(s.settled.at(0).at(1).toBool(), false);
        QVERIFY(!s.controller.isLoading());
        QCOMPARE(names(s.model), people(kRows));
        // The older load's first batch, posted before the reload, was dropped unshown.
        int firsts = 0;
        for (const QList<QVariant>& b : s.batches) firsts += b.at(0).toBool() ? 1 : 0;
        QCOMPARE(firsts, 1);
    }

    // A reload lets go of the load it replaces: once the newer one has settled, the older one
    // posts nothing more to the controller, which may be gone by the time that one ends.
    void aReplacedLoadPostsNothingMore_data() {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("screen open") << false;
        QTest::newRow("screen closed") << true;
    }
    void aReplacedLoadPostsNothingMore() {
        QFETCH(bool, closeFirst);
        Gate gate;
        QueuedCalls calls;
        auto s = std::make_unique<Screen>();
        QVERIFY(startHeld(*s, gate));
        s->controller.reload(m_settings, kStatement, {}, false);
        QVERIFY(settle(*s));
        QCOMPARE(names(s->model), people(kRows));
        s->controller.installEventFilter(&calls);
        if (closeFirst) s.reset();
        gate.released.release();  // the older load reads on, stops at its next row and ends
        QVERIFY(ListLoadJob::waitForAll(30000));
        QCoreApplication::processEvents();
        QCOMPARE(calls.count, 0);
    }

    void cancelKeepsTheRowsReadSoFar() {
        Gate gate;
        Screen s;
        QVERIFY(startHeld(s, gate));
        QVERIFY(s.controller.cancelLoad());
        gate.released.release();
        QVERIFY(settle(s));
        const ListReadOutcome outcome = outcomeOf(s.settled, 0);
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.status.ok());
        QVERIFY(outcome.rows > 0 && outcome.rows < kRows);
        QCOMPARE(s.model.rowCount(), outcome.rows);
        QVERIFY(!s.controller.cancelLoad());  // nothing runs any more
    }

    void failureSettlesWithTheDriverText() {
        Screen s;
        s.controller.reload(m_settings, QStringLiteral("select * from nobody"), {}, false);
        QVERIFY(settle(s));
        const ListReadOutcome outcome = outcomeOf(s.settled, 0);
        QVERIFY(!outcome.status);
        QVERIFY2(outcome.status.failure().text.contains(QStringLiteral("nobody")),
                 qPrintable(outcome.status.failure().text));
        QCOMPARE(s.settled.at(0).at(1).toBool(), true);  // no batch came
        QCOMPARE(s.batches.count(), 0);
    }

    // Short lists sort at once; long ones on a worker, where a newer sort overtakes an older one.
    void sortsRunAtOnceOrOnAWorkerAndTheNewestWins() {
        Screen s;
        s.controller.reload(m_settings, kStatement, {}, false);
        QVERIFY(settle(s));
        QVERIFY(!s.controller.run(s.model.prepareSort(0, Qt::DescendingOrder)));
        QCOMPARE(names(s.model), people(kRows, true));

        ListController::setInlineViewRows(0);
        Gate gate;
        ListViewSeam::setBeforePost(gate.hook());
        QSignalSpy changed(&s.controller, &ListController::viewChanged);
        QVERIFY(s.controller.run(s.model.prepareSort(0, Qt::AscendingOrder)));
        QVERIFY(gate.reached.tryAcquire(1, 30000));
        QVERIFY(s.controller.isBusy());
        QVERIFY(s.controller.run(s.model.prepareSort(0, Qt::DescendingOrder)));
        gate.released.release();
        QVERIFY(QTest::qWaitFor([&] { return !s.controller.isBusy(); }, 30000));
        QTest::qWait(50);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(names(s.model), people(kRows, true));
    }
};

QTEST_GUILESS_MAIN(TestListController)
#include "TestListController.moc"
