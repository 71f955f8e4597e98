#include "lists/ListController.h"

#include <utility>

#include "lists/ListModel.h"
#include "lists/jobs/ListLoadJob.h"
#include "lists/jobs/ListViewJob.h"
#include "lists/storage/ListData.h"

namespace {

// Below this many rows a sort or a filter takes a few milliseconds: done at once.
int& inlineViewRows() {
    static int rows = 50000;
    return rows;
}

}  // namespace

ListController::ListController(ListModel* model, QObject* parent)
    : QObject(parent), m_model(model) {
    connect(m_model, &ListModel::loadSettled, this, &ListController::settleLoad);
}

ListController::~ListController() {
    if (m_job) m_job->detach();
    if (m_viewJob) m_viewJob->detach();
}

void ListController::setInlineViewRows(int rows) {
    inlineViewRows() = rows;
}

void ListController::reload(const ConnectionSettings& settings, const QString& statement,
                            const QVariantList& values, bool screenFirst) {
    // A load still running is of an older generation from here on: detached, it stops at its
    // next row and posts nothing more, also when it ends after this controller is gone.
    if (m_job) m_job->detach();
    // A sort or filter still computing is of the rows being replaced.
    dropViewJob();
    const quint64 generation = m_model->beginLoad();
    m_loadGeneration = generation;
    m_firstBatchPending = true;
    m_firstPaintAwaited = false;
    ListLoadJob::Request request{settings, statement, values, {}};
    request.batching.screenFirst = screenFirst;
    request.holdAfterFirstBatch = true;
    m_job = ListLoadJob::start(
        this, std::move(request),
        [this, generation](std::shared_ptr<ListData> batch) {
            receiveBatch(generation, std::move(batch));
        },
        [this, generation](const ListReadOutcome& outcome) { endLoad(generation, outcome); });
}

void ListController::receiveBatch(quint64 generation, std::shared_ptr<ListData> batch) {
    if (!m_model->appendBatch(generation, std::move(batch))) return;
    const bool first = std::exchange(m_firstBatchPending, false);
    emit batchShown(first);
    // The load waits with the rest until these rows are painted, in a turn of their own.
    if (first && m_job->holdsAfterFirstBatch()) m_firstPaintAwaited = true;
}

void ListController::gridPainted() {
    if (std::exchange(m_firstPaintAwaited, false) && m_job) m_job->firstBatchShown();
}

void ListController::endLoad(quint64 generation, const ListReadOutcome& outcome) {
    if (generation != m_loadGeneration || !m_job) return;
    m_loadOutcome = outcome;
    // The load counts as running until the model has every row in (settleLoad).
    m_model->finishLoad(generation, outcome.columns);
}

void ListController::settleLoad(quint64 generation) {
    if (generation != m_loadGeneration || !m_job) return;
    const ListReadOutcome outcome = std::move(m_loadOutcome);
    m_loadOutcome = {};
    m_job.reset();
    emit loadSettled(outcome, std::exchange(m_firstBatchPending, false));
}

bool ListController::cancelLoad() {
    if (!m_job) return false;
    m_job->cancel();
    return true;
}

void ListController::stop() {
    if (m_job) m_job->detach();
    m_job.reset();
    dropViewJob();
}

bool ListController::run(std::shared_ptr<ListViewChange> change) {
    if (m_model->listData().rowCount() < inlineViewRows()) {
        change->compute();
        m_model->apply(change);
        return false;
    }
    // An older change still computing is overtaken: the model would refuse its result anyway.
    if (m_viewJob) m_viewJob->detach();
    m_viewJob =
        ListViewJob::start(this, std::move(change), [this](std::shared_ptr<ListViewChange> done) {
            m_viewJob.reset();
            m_model->apply(done);
            emit viewChanged();
        });
    return true;
}

void ListController::dropViewJob() {
    if (m_viewJob) m_viewJob->detach();
    m_viewJob.reset();
}
