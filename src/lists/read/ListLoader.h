#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

class Database;
class ListData;

// Reads a list's result into column storage. It touches nothing but the connection it is given,
// so a worker thread can run it on a connection of its own (a Qt SQL connection belongs to the
// thread that opened it) and hand the rows back to the window.
class ListLoader {
public:
    struct Result {
        std::shared_ptr<const ListData> data;  // never null: empty (no columns) on failure
        bool ok = false;
        QString error;  // the driver's text when !ok
    };

    // When a streamed load hands rows over: the first batch early, so the grid fills at once,
    // later ones larger, so that handing over costs little beside reading. The first is a
    // screenful and the sample the grid's column widths are measured on; waiting for more rows
    // only puts off the first paint.
    struct Batching {
        int firstRows = 100;
        int firstMs = 50;
        int maxRows = 16384;  // each batch doubles up to this
        int laterMs = 200;
        // On a server: the first batch is read by a statement of its own, the first rows of the
        // result, and the whole result after it in the same snapshot. For a join whose plan
        // builds a hash before its first row (the query view), so the grid fills meanwhile.
        bool screenFirst = false;
    };
    // Never hands over before the end: the whole result comes as one batch.
    static Batching wholeResult();
    // `statement` in parentheses, for a select around it: without a closing ";", and on lines of
    // its own, so that a comment at its end stays a comment.
    static QString asSubquery(const QString& statement);

    struct Outcome {
        bool ok = false;
        bool cancelled = false;
        QString error;  // the driver's text when it failed
        int rows = 0;   // rows handed over, also when cancelled or failed part way
        // The columns of an empty result, which brought no batch to learn them from.
        std::shared_ptr<ListData> columns;
    };
    // `last`: no row follows (a batch that fills up just at the end does not know it).
    using Deliver = std::function<void(std::shared_ptr<ListData> batch, bool last)>;

    // Runs the query and hands its rows to `deliver` in order, in batches that all have the same
    // columns (see ListData::appendRows). `cancel` is polled between rows; the rows read before
    // it was seen are still handed over, and so are those read before a failure.
    static Outcome stream(Database& db, const QString& statement, const QVariantList& values,
                          const std::atomic<bool>* cancel, const Batching& batching,
                          const Deliver& deliver);

    // The whole result at once. A cancelled load reports !ok.
    static Result load(Database& db, const QString& statement, const QVariantList& values = {},
                       const std::atomic<bool>* cancel = nullptr);
};
