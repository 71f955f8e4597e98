#pragma once

#include <functional>
#include <memory>

#include "lists/jobs/ListJob.h"
#include "lists/view/ListViewChange.h"

// One sort or filter of a large list computed on a pooled worker, so that the window stays
// usable; the result is posted to the receiver's thread, where the handler runs (it applies the
// change to the model).
class ListViewJob : public ListJob {
    Q_DISABLE_COPY(ListViewJob)

public:
    using DoneHandler = std::function<void(std::shared_ptr<ListViewChange> change)>;

    static std::shared_ptr<ListViewJob> start(QObject* receiver,
                                              std::shared_ptr<ListViewChange> change,
                                              DoneHandler onDone);
    ListViewJob(QObject* receiver, std::shared_ptr<ListViewChange> change, DoneHandler onDone);

private:
    void run();

    std::shared_ptr<ListViewChange> m_change;
    DoneHandler m_onDone;
};

// Test seam: runs on the worker after the change is computed and before it is posted, so that a
// test can hold a sort or a filter "in progress". An empty function restores the real behaviour.
namespace ListViewSeam {
void setBeforePost(std::function<void()> hook);
}  // namespace ListViewSeam
