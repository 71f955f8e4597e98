#include "lists/jobs/ListLoadJob.h"

#include <QThreadPool>
#include <chrono>
#include <utility>

#include "data/Database.h"
#include "lists/jobs/ListWorkers.h"
#include "lists/read/ListConnections.h"
#include "lists/storage/ListData.h"

namespace {

constexpr std::chrono::milliseconds kLongestHold{200};

ListJobHook& afterBatchHook() {
    static ListJobHook hook;
    return hook;
}

}  // namespace

void ListLoadSeam::setAfterBatch(std::function<void()> hook) {
    afterBatchHook().set(std::move(hook));
}

ListLoadJob::ListLoadJob(QObject* receiver, Request request, BatchHandler onBatch,
                         FinishHandler onFinished)
    : ListJob(receiver),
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
    m_holding.store(false, std::memory_order_relaxed);
    m_holdEnded.notify_all();
}

void ListLoadJob::firstBatchShown() {
    std::lock_guard<std::mutex> lock(m_holdMutex);
    m_holding.store(false, std::memory_order_relaxed);
    m_holdEnded.notify_all();
}

bool ListLoadJob::isHeld() {
    if (!m_holding.load(std::memory_order_relaxed)) return false;
    if (!isCancelled() && std::chrono::steady_clock::now() < m_holdEnds) return true;
    m_holding.store(false, std::memory_order_relaxed);
    return false;
}

void ListLoadJob::waitUntilShown() {
    std::unique_lock<std::mutex> lock(m_holdMutex);
    m_holdEnded.wait_until(lock, m_holdEnds, [this] {
        return !m_holding.load(std::memory_order_relaxed) || isCancelled();
    });
    m_holding.store(false, std::memory_order_relaxed);
}

void ListLoadJob::detach() {
    cancel();
    ListJob::detach();
}

void ListLoadJob::prepareConnection(const ConnectionSettings& given) {
    if (!given.isServer()) return;
    const ConnectionSettings settings = listconnections::settingsFor(given);
    listworkers::startLoad([settings] {
        if (listconnections::isWaiting(settings)) return;
        // The first list says why, when it cannot connect either.
        if (Result<std::unique_ptr<Database>> opened = listconnections::open(settings))
            listconnections::giveBack(std::move(*opened), ListReadOutcome{});
    });
}

bool ListLoadJob::waitForAll(int msecs) {
    // The rows' arrays grow and the last rows are let go on the general pool.
    return listworkers::waitForLoads(msecs) && listworkers::pool()->waitForDone(msecs);
}

void ListLoadJob::run() {
    ListReadOutcome outcome;
    if (isCancelled()) {
        outcome.cancelled = true;
    } else {
        const ConnectionSettings settings = listconnections::settingsFor(m_request.settings);
        // A new connection, or the failure that kept it from opening.
        const auto open = [&] {
            Result<std::unique_ptr<Database>> opened = listconnections::open(settings);
            if (!opened) {
                outcome.status = opened.failure();
                return std::unique_ptr<Database>();
            }
            return std::move(*opened);
        };
        std::unique_ptr<Database> db = listconnections::take(settings);
        const bool reused = db != nullptr;
        if (!db) db = open();
        const auto read = [&] {
            bool first = true;
            return ListLoader::stream(
                *db, m_request.statement, m_request.values, &m_cancel, m_request.batching,
                [this, &first](std::shared_ptr<ListData> batch, bool last) {
                    if (std::exchange(first, false) && m_request.holdAfterFirstBatch && !last) {
                        m_holdEnds = std::chrono::steady_clock::now() + kLongestHold;
                        m_holds.store(true, std::memory_order_relaxed);
                        m_holding.store(true, std::memory_order_relaxed);
                    }
                    // Moved along, not copied: the receiver holds the batch alone, and the
                    // model lets go of an emptied one on a worker only then.
                    post([this, batch = std::move(batch)]() mutable {
                        m_onBatch(std::move(batch));
                    });
                    afterBatchHook().run();
                },
                m_request.holdAfterFirstBatch ? this : nullptr);
        };
        if (db) outcome = read();
        // A kept connection that the server ended meanwhile fails before any row: once more on
        // a new one, and the clerk never hears of it.
        if (reused && !outcome.status && outcome.rows == 0 && !db->isAlive()) {
            // Whatever ended it (a restart, most likely) has ended the others that wait as well.
            listconnections::closeWaitingFor(settings);
            db = open();
            if (db) outcome = read();
        }
        listconnections::giveBack(std::move(db), outcome);
    }
    post([this, outcome] { m_onFinished(outcome); });
}
