#include "browse/ListWorkers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "browse/ListData.h"
#include "util/Processors.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Below this many cells freeing is quicker than handing over.
constexpr qint64 kReleaseInline = 100000;

}  // namespace

QThreadPool* listworkers::pool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        // Several list windows may be loading at once; each worker mostly waits on its rows.
        pool->setMaxThreadCount(qMax(8, usableProcessors()));
    }
    return pool;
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
