#include "lists/read/ListBatcher.h"

#include <algorithm>
#include <climits>

#include "lists/storage/ListData.h"

ListBatcher::ListBatcher(const ListBatching& batching, const ListDeliver& deliver,
                         ListReadOutcome* outcome, ListHold* hold)
    : m_batching(batching),
      m_deliver(deliver),
      m_outcome(outcome),
      m_hold(hold),
      m_target(batching.firstRows),
      m_waitMs(batching.firstMs) {}

void ListBatcher::setColumns(std::shared_ptr<ListData> columns, int knownSize) {
    if (m_lead) return;  // the same statement's columns
    m_columns = std::move(columns);
    m_knownSize = knownSize;
    m_sinceHandOver.start();  // the wait for the first row is not reading time
}

ListData& ListBatcher::row() {
    if (!m_batch) {
        m_batch = std::make_shared<ListData>(m_columns->emptyCopy());
        if (m_shape) m_batch->startLike(*m_shape);
        if (m_knownSize > 0)
            m_batch->reserve(std::min(m_target, m_knownSize - m_outcome->rows));
        else if (m_target < INT_MAX)
            m_batch->reserve(m_target);
    }
    return *m_batch;
}

void ListBatcher::endRow() {
    if (!m_leadRowsAhead.empty() && meetsLeadRow()) {
        m_batch->dropPendingRow();
        return;
    }
    m_batch->endRow();
    if (m_batch->rowCount() < m_target && m_sinceHandOver.elapsed() < m_waitMs) return;
    // While the first rows are shown, read on into one batch, as large as any other at most.
    if (m_hold && m_hold->isHeld()) {
        if (m_batch->rowCount() < m_batching.maxRows) return;
        m_hold->waitUntilShown();
    }
    handOver(false);
}

void ListBatcher::dropRow() {
    m_batch->dropPendingRow();
}

void ListBatcher::finish() {
    if (m_batch && m_batch->rowCount() > 0) handOver(true);
}

void ListBatcher::waitUntilShown() {
    if (m_hold) m_hold->waitUntilShown();
}

void ListBatcher::handOverRows(std::shared_ptr<ListData> rows, bool last) {
    waitUntilShown();
    if (m_batch && m_batch->rowCount() > 0) handOver(false);
    m_batch = std::move(rows);
    handOver(last);
}

void ListBatcher::leadWith(std::shared_ptr<ListData> rows) {
    m_columns = std::make_shared<ListData>(rows->emptyCopy());
    m_sinceHandOver.start();
    m_lead = std::make_shared<const ListData>(*rows);
    for (int r = 0; r < m_lead->rowCount(); ++r) m_leadRowsAhead.emplace(m_lead->cellHash(r, 0), r);
    m_batch = std::move(rows);
    handOver(false);
}

bool ListBatcher::meetsLeadRow() {
    const int row = m_batch->rowCount();
    const auto [begin, end] = m_leadRowsAhead.equal_range(m_batch->cellHash(row, 0));
    for (auto it = begin; it != end; ++it) {
        if (m_batch->sameRow(row, *m_lead, it->second)) {
            m_leadRowsAhead.erase(it);
            return true;
        }
    }
    return false;
}

void ListBatcher::handOver(bool last) {
    m_batch->settleTextShapes();
    m_shape = std::make_shared<ListData>(m_batch->emptyCopy());
    m_shape->startLike(*m_batch);
    const bool first = m_outcome->rows == 0;
    m_outcome->rows += m_batch->rowCount();
    m_deliver(std::move(m_batch), last);
    m_batch.reset();
    // Behind a hold the rest of a short list comes as one batch: a paint for each would take
    // longer than reading it.
    m_target = first && m_hold ? m_batching.maxRows
                               : int(std::min<qint64>(qint64(m_target) * 2, m_batching.maxRows));
    m_waitMs = m_batching.laterMs;
    m_sinceHandOver.restart();
}
