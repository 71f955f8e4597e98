#include "lists/jobs/ListWorkers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "lists/storage/ListData.h"
#include "util/Processors.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Below this many cells freeing is quicker than handing over.
constexpr qint64 kReleaseInline = 100000;

// Nice steps a reading thread stands below the window: about a tenth of the processor's share
// while both want it, the whole of it while the window is idle.
constexpr int kLoadNiceSteps = 10;

// Made on first use, a child of the application. Several list windows may be loading at once;
// each load's worker mostly waits on its rows.
QThreadPool* poolIn(QPointer<QThreadPool>& pool) {
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(qMax(8, usableProcessors()));
    }
    return pool;
}

QThreadPool* loadPool() {
    static QPointer<QThreadPool> pool;
    return poolIn(pool);
}

// Once per thread of the load pool; the thread keeps it, as lowering cannot be undone without
// the right to raise a priority.
void lowerOnce() {
    thread_local const bool lowered = lowerThisThread(kLoadNiceSteps);
    Q_UNUSED(lowered);
}

}  // namespace

QThreadPool* listworkers::pool() {
    static QPointer<QThreadPool> pool;
    return poolIn(pool);
}

void listworkers::startLoad(std::function<void()> work) {
    loadPool()->start([work = std::move(work)] {
        lowerOnce();
        work();
    });
}

bool listworkers::waitForLoads(int msecs) {
    return loadPool()->waitForDone(msecs);
}

void listworkers::release(std::shared_ptr<const ListData> data) {
    if (!data || data.use_count() > 1 || !QCoreApplication::instance() ||
        qint64(data->rowCount()) * data->columnCount() < kReleaseInline)
        return;
    pool()->start([data = std::move(data)]() mutable {
        data.reset();
#if defined(__GLIBC__)
        // glibc keeps the freed cells in its fast lists and sorts them all out at the next large
        // request of the thread they came from, which is the next load's first query: hundreds
        // of milliseconds before its first rows. Done here, nobody waits for it.
        malloc_trim(0);
#endif
    });
}
