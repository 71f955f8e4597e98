#include "lists/read/ListLoader.h"

#include <climits>

#include "lists/read/ListBatcher.h"
#include "lists/read/ListReader.h"
#include "lists/storage/ListData.h"

namespace {

// One read, and what is left of it handed over.
void readInto(ListReader& reader, const QString& sql, ListBatcher& batcher,
              ListReadOutcome* outcome) {
    reader.read(sql, batcher, outcome);
    batcher.finish();
}

// The first `rows` rows by a statement of their own, then the whole result without them. The
// caller holds one snapshot for both: else a row changed in between would show twice, or linger
// after its deletion. False, and the transaction aborted, when the statement does not nest.
bool readScreenFirst(const QString& statement, int rows, ListReader& reader, ListBatcher& batcher,
                     ListReadOutcome* outcome) {
    ListReadOutcome ahead;
    std::shared_ptr<ListData> screen;
    const ListDeliver keep = [&](std::shared_ptr<ListData> b, bool) { screen = std::move(b); };
    ListBatcher screenBatcher(ListBatching::wholeResult(), keep, &ahead);
    readInto(reader,
             QStringLiteral("select * from %1 first_rows limit %2")
                 .arg(ListReader::asSubquery(statement), QString::number(rows)),
             screenBatcher, &ahead);
    if (!ahead.status) return false;
    if (ahead.cancelled) {
        outcome->cancelled = true;
    } else if (!screen || screen->rowCount() < rows) {
        // Fewer rows than asked for: that is the whole result.
        if (screen)
            batcher.leadWith(std::move(screen));
        else if (screenBatcher.hasColumns())
            outcome->columns = std::make_shared<ListData>(screenBatcher.columns().emptyCopy());
    } else {
        batcher.leadWith(std::move(screen));
        // A join's hash before its first row would take the processors from the screenful's
        // paint.
        batcher.waitUntilShown();
        readInto(reader, statement, batcher, outcome);
    }
    return true;
}

}  // namespace

ListBatching ListBatching::wholeResult() {
    return {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
}

ListReadOutcome ListLoader::stream(Database& db, const QString& statement,
                                   const QVariantList& values, const std::atomic<bool>* cancel,
                                   const ListBatching& batching, const ListDeliver& deliver,
                                   ListHold* hold) {
    ListReadOutcome outcome;
    ListBatcher batcher(batching, deliver, &outcome, hold);
    const std::unique_ptr<ListReader> reader = ListReader::readerFor(db, statement, values, cancel);
    const bool screenFirst = reader->readsScreenFirst() && batching.screenFirst &&
                             batching.firstRows > 0 && batching.firstRows < INT_MAX;
    bool inTransaction = screenFirst || reader->readsInTransaction();
    const auto begin = [&] {
        outcome.status = reader->beginSnapshot();
        return outcome.status.ok();
    };
    if (inTransaction && !begin()) return outcome;
    bool done = false;
    if (screenFirst) {
        done = readScreenFirst(statement, batching.firstRows, *reader, batcher, &outcome);
        if (!done) {
            // A statement that does not nest: read it as it stands, after its failure.
            reader->endSnapshot();
            inTransaction = reader->readsInTransaction();
            if (inTransaction && !begin()) return outcome;
        }
    }
    if (!done) readInto(*reader, statement, batcher, &outcome);
    if (inTransaction) reader->endSnapshot();
    // An empty result: its columns, for the headers and the chooser.
    if (outcome.complete() && outcome.rows == 0 && !outcome.columns && batcher.hasColumns())
        outcome.columns = std::make_shared<ListData>(batcher.columns().emptyCopy());
    return outcome;
}

Result<std::shared_ptr<const ListData>> ListLoader::load(Database& db, const QString& statement,
                                                         const QVariantList& values,
                                                         const std::atomic<bool>* cancel) {
    std::shared_ptr<ListData> data;
    const ListReadOutcome outcome =
        stream(db, statement, values, cancel, ListBatching::wholeResult(),
               [&](std::shared_ptr<ListData> b, bool) {
                   if (data)
                       data->appendRows(std::move(*b));
                   else
                       data = std::move(b);
               });
    if (outcome.cancelled) return Failure{QStringLiteral("已取消。")};
    if (!outcome.status) return outcome.status.failure();
    return std::shared_ptr<const ListData>(data ? std::move(data) : outcome.columns);
}
