#include "lists/jobs/ListViewJob.h"

#include <QThreadPool>

#include "lists/jobs/ListWorkers.h"

namespace {

ListJobHook& beforePostHook() {
    static ListJobHook hook;
    return hook;
}

}  // namespace

void ListViewSeam::setBeforePost(std::function<void()> hook) {
    beforePostHook().set(std::move(hook));
}

ListViewJob::ListViewJob(QObject* receiver, std::shared_ptr<ListViewChange> change,
                         DoneHandler onDone)
    : ListJob(receiver), m_change(std::move(change)), m_onDone(std::move(onDone)) {}

std::shared_ptr<ListViewJob> ListViewJob::start(QObject* receiver,
                                                std::shared_ptr<ListViewChange> change,
                                                DoneHandler onDone) {
    auto job = std::make_shared<ListViewJob>(receiver, std::move(change), std::move(onDone));
    listworkers::pool()->start([job] { job->run(); });
    return job;
}

void ListViewJob::run() {
    m_change->compute();
    beforePostHook().run();
    post([this] { m_onDone(m_change); });
}
