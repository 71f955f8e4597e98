#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>

#include "data/Database.h"
#include "lists/ListController.h"
#include "lists/ListModel.h"
#include "lists/jobs/ListLoadJob.h"
#include "lists/jobs/ListViewJob.h"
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
