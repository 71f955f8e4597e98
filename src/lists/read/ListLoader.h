#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>
#include <memory>

#include "lists/read/ListBatching.h"
#include "util/Result.h"

class Database;
class ListData;

// Reads a list's result into column storage. It touches nothing but the connection it is given,
// so a worker thread can run it on a connection of its own (a Qt SQL connection belongs to the
// thread that opened it) and hand the rows back to the window.
class ListLoader {
public:
    // Runs the query and hands its rows to `deliver` in order, in batches that all have the same
    // columns (see ListData::appendRows). `cancel` is polled between rows; the rows read before
    // it was seen are still handed over, and so are those read before a failure. `hold`, if any,
    // keeps the rows read while the first batch is shown for the next (see ListHold).
    static ListReadOutcome stream(Database& db, const QString& statement,
                                  const QVariantList& values, const std::atomic<bool>* cancel,
                                  const ListBatching& batching, const ListDeliver& deliver,
                                  ListHold* hold = nullptr);

    // The whole result at once: every row, or the columns alone of an empty result. A cancelled
    // load fails too.
    static Result<std::shared_ptr<const ListData>> load(Database& db, const QString& statement,
                                                        const QVariantList& values = {},
                                                        const std::atomic<bool>* cancel = nullptr);
};
