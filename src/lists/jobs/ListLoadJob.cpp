#include "lists/jobs/ListLoadJob.h"

#include <QMetaObject>
#include <QThreadPool>
#include <chrono>
#include <utility>

#include "lists/read/ListConnections.h"
#include "lists/storage/ListData.h"
#include "lists/jobs/ListWorkers.h"
#include "data/Database.h"

namespace {

std::mutex& seamMutex() {
    static std::mutex m;
    return m;
}

std::function<void()>& afterBatchHook() {
    static std::function<void()> hook;
    return hook;
}

void runAfterBatchHook() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(seamMutex());
        hook = afterBatchHook();
    }
    if (hook) hook();
}

}  // namespace

void ListLoadSeam::setAfterBatch(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(seamMutex());
    afterBatchHook() = std::move(hook);
}

ListLoadJob::ListLoadJob(QObject* receiver, Request request, BatchHandler onBatch,
                         FinishHandler onFinished)
    : m_receiver(receiver),
      m_request(std::move(request)),
      m_onBatch(std::move(onBatch)),
      m_onFinished(std::move(onFinished)) {}

ListLoadJob::~ListLoadJob() = default;

std::shared_ptr<ListLoadJob> ListLoadJob::start(QObject* receiver, Request request,
                                                BatchHandler onBatch, FinishHandler onFinished) {
    auto job = std::make_shared<ListLoadJob>(receiver, std::move(request), std::move(onBatch),
                                             std::move(onFinished));
    listworkers::startLoad([job] { job->run(); });
    return job;
}

void ListLoadJob::cancel() {
    m_cancel.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_holdMutex);
    m_holdEnded.notify_all();
}

void ListLoadJob::firstBatchShown() {
    std::lock_guard<std::mutex> lock(m_holdMutex);
    m_firstBatchShown = true;
    m_holdEnded.notify_all();
}

void ListLoadJob::detach() {
    cancel();
    m_detached = true;
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    m_receiver = nullptr;
}

bool ListLoadJob::waitForAll(int msecs) {
    // The rows' arrays grow and the last rows are let go on the general pool.
    return listworkers::waitForLoads(msecs) && listworkers::pool()->waitForDone(msecs);
}

void ListLoadJob::post(std::function<void()> call) {
    // Held while posting: detach() waits for it, so the receiver is alive here. Once it is
    // destroyed, Qt drops whatever was posted to it and not yet run.
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    if (!m_receiver) return;
    QMetaObject::invokeMethod(
        m_receiver,
        [self = shared_from_this(), call = std::move(call)] {
            if (!self->m_detached) call();
        },
        Qt::QueuedConnection);
}

void ListLoadJob::run() {
    ListLoader::Outcome outcome;
    if (isCancelled()) {
        outcome.cancelled = true;
    } else {
        const ConnectionSettings settings = listconnections::settingsFor(m_request.settings);
        std::unique_ptr<Database> db = listconnections::take(settings);
        const bool reused = db != nullptr;
        if (!db) db = listconnections::open(settings, &outcome.error);
        const auto read = [&] {
            bool first = true;
            return ListLoader::stream(
                *db, m_request.statement, m_request.values, &m_cancel, m_request.batching,
                [this, &first](std::shared_ptr<ListData> batch, bool last) {
                    const bool hold =
                        std::exchange(first, false) && m_request.holdAfterFirstBatch && !last;
                    if (hold) m_holds.store(true, std::memory_order_relaxed);
                    post([this, batch] { m_onBatch(batch); });
                    runAfterBatchHook();
                    if (hold) {
                        std::unique_lock<std::mutex> lock(m_holdMutex);
                        m_holdEnded.wait_for(lock, std::chrono::milliseconds(200),
                                             [this] { return m_firstBatchShown || isCancelled(); });
                    }
                });
        };
        if (db) outcome = read();
        // A kept connection that the server ended meanwhile fails before any row: once more on
        // a new one, and the clerk never hears of it.
        if (reused && !outcome.ok && !outcome.cancelled && outcome.rows == 0 && !db->isAlive()) {
            // Whatever ended it (a restart, most likely) has ended the others that wait as well.
            listconnections::closeWaitingFor(settings);
            db = listconnections::open(settings, &outcome.error);
            if (db) outcome = read();
        }
        listconnections::giveBack(std::move(db), outcome);
    }
    post([this, outcome] { m_onFinished(outcome); });
}
