#pragma once

#include <QElapsedTimer>
#include <memory>
#include <unordered_map>

#include "lists/read/ListBatching.h"

class ListData;

// Collects a streamed result's rows into batches and hands them over as ListBatching
// says: whichever reader produces the rows (Qt SQL, libpq), the batches look alike.
class ListBatcher {
    Q_DISABLE_COPY(ListBatcher)

public:
    // `hold`, if any, is asked before each batch after the first (see ListHold).
    ListBatcher(const ListBatching& batching, const ListDeliver& deliver, ListReadOutcome* outcome,
                ListHold* hold = nullptr);

    // The columns, once, before the first row; `knownSize` is the result's size when the reader
    // knows it, else -1. Starts the clock of the first batch.
    void setColumns(std::shared_ptr<ListData> columns, int knownSize = -1);
    bool hasColumns() const { return m_columns != nullptr; }
    const ListData& columns() const { return *m_columns; }

    // Where the next row's cells go; call endRow() once it has every cell.
    ListData& row();
    void endRow();
    // Takes back the row being read instead of ending it.
    void dropRow();
    // Hands over what is left, at once: the rest of a short list comes in one batch.
    void finish();
    // Hands over rows read apart, as the next after those read so far, once the first rows are
    // shown.
    void handOverRows(std::shared_ptr<ListData> rows, bool last);
    // Waits until the first rows handed over are shown: before a statement whose start would
    // compete with their paint.
    void waitUntilShown();

    // Hands `rows` over as the first batch, read ahead of the whole result in the same snapshot.
    // The rows that follow are the whole result: each row equal to one of these is dropped, once
    // for each, so that every row is handed over as often as the result has it.
    void leadWith(std::shared_ptr<ListData> rows);

private:
    void handOver(bool last);
    // Whether the row being read is one of the lead's not met again yet; if so, it is met now.
    bool meetsLeadRow();

    const ListBatching m_batching;
    const ListDeliver& m_deliver;
    ListReadOutcome* m_outcome;
    ListHold* m_hold;
    std::shared_ptr<ListData> m_columns;  // the shape every batch copies
    std::shared_ptr<ListData> m_batch;
    std::shared_ptr<ListData> m_shape;  // the columns as the last batch left them, without rows
    int m_target;
    int m_waitMs;
    int m_knownSize = -1;
    QElapsedTimer m_sinceHandOver;
    std::shared_ptr<const ListData> m_lead;
    std::unordered_multimap<size_t, int> m_leadRowsAhead;  // first cell's hash -> lead row
};
