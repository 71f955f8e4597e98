#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "data/ConnectionSettings.h"
#include "lists/jobs/ListJob.h"
#include "lists/read/ListLoader.h"

class ListData;
class QObject;

// One list load on a pooled worker thread. The worker opens a connection of its own to the same
// database (a Qt SQL connection belongs to the thread that opened it), streams the result and
// posts each batch, then the outcome, to the receiver's thread, where the handlers run.
class ListLoadJob : public ListJob, private ListHold {
    Q_DISABLE_COPY(ListLoadJob)

public:
    using BatchHandler = std::function<void(std::shared_ptr<ListData> batch)>;
    using FinishHandler = std::function<void(const ListReadOutcome& outcome)>;

    struct Request {
        ConnectionSettings settings;
        QString statement;
        QVariantList values;
        ListBatching batching;
        // Hold after the first batch until the receiver says it has shown it (firstBatchShown),
        // a fifth of a second at most: the rows read meanwhile come as one batch after it, or
        // at the end of a short list; the window paints its first rows among no other batch.
        bool holdAfterFirstBatch = false;
    };

    static std::shared_ptr<ListLoadJob> start(QObject* receiver, Request request,
                                              BatchHandler onBatch, FinishHandler onFinished);

    // Asks the worker to stop at the next row; what it read until then still arrives, then the
    // outcome (cancelled).
    void cancel();
    bool isCancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    // Cancels, and no handler runs any more. Call from the receiver's thread.
    void detach() override;

    // Whether the load holds after its first batch (Request::holdAfterFirstBatch): not when that
    // batch was known to be the whole result. Call from the receiver's thread, once that batch
    // has come.
    bool holdsAfterFirstBatch() const { return m_holds.load(std::memory_order_relaxed); }
    // Ends that hold. Call from the receiver's thread.
    void firstBatchShown();

    // Opens a list connection for these settings on a load worker, so that the first list of a
    // session finds it waiting (see listconnections).
    static void prepareConnection(const ConnectionSettings& settings);

    // Waits until every worker has ended, for instance before the process tears down.
    static bool waitForAll(int msecs = -1);

    ListLoadJob(QObject* receiver, Request request, BatchHandler onBatch, FinishHandler onFinished);
    ~ListLoadJob() override;

private:
    void run();
    bool isHeld() override;
    void waitUntilShown() override;

    std::atomic<bool> m_cancel{false};
    std::mutex m_holdMutex;
    std::condition_variable m_holdEnded;
    std::atomic<bool> m_holds{false};    // set before the first batch is posted
    std::atomic<bool> m_holding{false};  // until that batch is shown, or the hold runs out
    std::chrono::steady_clock::time_point m_holdEnds;  // the worker's alone
    const Request m_request;
    BatchHandler m_onBatch;
    FinishHandler m_onFinished;
};

// Test seam: runs on the worker thread after each batch has been posted, so a test can hold a
// load at a known point. An empty function restores the real behaviour.
namespace ListLoadSeam {
void setAfterBatch(std::function<void()> hook);
}  // namespace ListLoadSeam
