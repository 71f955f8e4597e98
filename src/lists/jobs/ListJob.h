#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// What a list's work on a worker thread shares: its results are posted to a receiver (a window)
// on that receiver's thread. The receiver may go away while the worker still runs: it calls
// detach() first (from its destructor), after which nothing more is posted to it, and anything
// already posted dies with it unrun. The worker only ever touches its job, which both sides
// share.
class ListJob : public std::enable_shared_from_this<ListJob> {
    Q_DISABLE_COPY(ListJob)

public:
    virtual ~ListJob();
    // No handler runs any more. Call from the receiver's thread.
    virtual void detach();

protected:
    explicit ListJob(QObject* receiver);
    // Runs `call` on the receiver's thread, unless the job is detached by then.
    void post(std::function<void()> call);

private:
    std::mutex m_receiverMutex;
    QObject* m_receiver;
    bool m_detached = false;  // read and written on the receiver's thread only
};

// A test's hook into a job's worker at a known point; empty, it does nothing.
class ListJobHook {
public:
    void set(std::function<void()> hook);
    void run();

private:
    std::mutex m_mutex;
    std::function<void()> m_hook;
};
