#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

#include "util/Result.h"

class ListData;

// When a streamed load hands rows over: the first batch early, so the grid fills at once, later
// ones larger, so that handing over costs little beside reading. The first is a screenful and
// the sample the grid's column widths are measured on; waiting for more rows only puts off the
// first paint.
struct ListBatching {
    int firstRows = 100;
    int firstMs = 50;
    int maxRows = 16384;  // each batch doubles up to this
    int laterMs = 200;
    // On a server: the first batch is read by a statement of its own, the first rows of the
    // result, and the whole result after it in the same snapshot. For a join whose plan builds a
    // hash before its first row (the query view), so the grid fills meanwhile.
    bool screenFirst = false;

    // Never hands over before the end: the whole result comes as one batch.
    static ListBatching wholeResult();
};

// How a streamed read ended.
struct ListReadOutcome {
    Result<> status;         // the failure that ended it; a cancelled read has none
    bool cancelled = false;  // stopped at the caller's request
    int rows = 0;            // rows handed over, also when cancelled or failed part way
    // The columns of an empty result, which brought no batch to learn them from.
    std::shared_ptr<ListData> columns;

    // Every row was read.
    bool complete() const { return status.ok() && !cancelled; }
};

// The receiver of a load's batches showing its first: the rows read meanwhile are kept for one
// batch, handed over once the first rows are shown (or all read), so that a short list is in
// after one paint and a long one does not stall it. Called on the reading thread.
class ListHold {
public:
    virtual ~ListHold() = default;
    // Whether the first rows are still being shown.
    virtual bool isHeld() = 0;
    // Waits until they are shown (the receiver bounds the wait).
    virtual void waitUntilShown() = 0;

protected:
    ListHold() = default;
    Q_DISABLE_COPY(ListHold)
};

// Takes a batch of rows; `last`: no row follows (a batch that fills up just at the end does not
// know it).
using ListDeliver = std::function<void(std::shared_ptr<ListData> batch, bool last)>;
