#include "lists/jobs/ListJob.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

ListJob::ListJob(QObject* receiver) : m_receiver(receiver) {}

ListJob::~ListJob() = default;

void ListJob::detach() {
    m_detached = true;
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    m_receiver = nullptr;
}

void ListJob::post(std::function<void()> call) {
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

void ListJobHook::set(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

void ListJobHook::run() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hook = m_hook;
    }
    if (hook) hook();
}
