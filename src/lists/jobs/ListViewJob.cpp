#include "lists/jobs/ListViewJob.h"

#include <QMetaObject>
#include <QThreadPool>

#include "lists/jobs/ListWorkers.h"

namespace {

std::mutex& seamMutex() {
    static std::mutex m;
    return m;
}

std::function<void()>& beforePostHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void ListViewSeam::setBeforePost(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(seamMutex());
    beforePostHook() = std::move(hook);
}

ListViewJob::ListViewJob(QObject* receiver, std::shared_ptr<ListViewChange> change,
                         DoneHandler onDone)
    : m_receiver(receiver), m_change(std::move(change)), m_onDone(std::move(onDone)) {}

std::shared_ptr<ListViewJob> ListViewJob::start(QObject* receiver,
                                                std::shared_ptr<ListViewChange> change,
                                                DoneHandler onDone) {
    auto job = std::make_shared<ListViewJob>(receiver, std::move(change), std::move(onDone));
    listworkers::pool()->start([job] { job->run(); });
    return job;
}

void ListViewJob::detach() {
    m_detached = true;
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    m_receiver = nullptr;
}

void ListViewJob::run() {
    m_change->compute();
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(seamMutex());
        hook = beforePostHook();
    }
    if (hook) hook();
    // Held while posting: detach() waits for it, so the receiver is alive here.
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    if (!m_receiver) return;
    QMetaObject::invokeMethod(
        m_receiver,
        [self = shared_from_this()] {
            if (!self->m_detached) self->m_onDone(self->m_change);
        },
        Qt::QueuedConnection);
}
