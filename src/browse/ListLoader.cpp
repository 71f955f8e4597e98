#include "browse/ListLoader.h"

#include <QElapsedTimer>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <climits>

#include "browse/ListData.h"
#include "data/ColumnKind.h"
#include "data/Database.h"

namespace {

void addColumns(ListData& data, const QSqlRecord& record) {
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        data.addColumn(f.name(), columnKind(f.name(), QMetaType::Type(f.metaType().id())));
    }
}

}  // namespace

ListLoader::Batching ListLoader::wholeResult() {
    return {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
}

ListLoader::Outcome ListLoader::stream(Database& db, const QString& statement,
                                       const QVariantList& values, const std::atomic<bool>* cancel,
                                       const Batching& batching, const Deliver& deliver) {
    Outcome outcome;
    std::shared_ptr<ListData> columns;  // the shape every batch copies
    std::shared_ptr<ListData> batch;
    int target = batching.firstRows;
    int waitMs = batching.firstMs;
    int knownSize = -1;
    QElapsedTimer sinceHandOver;

    const auto handOver = [&] {
        outcome.rows += batch->rowCount();
        deliver(std::move(batch));
        batch.reset();
        target = int(std::min<qint64>(qint64(target) * 2, batching.maxRows));
        waitMs = batching.laterMs;
        sinceHandOver.restart();
    };

    const auto read = db.forEachRow(statement, values, [&](const QSqlQuery& q) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            outcome.cancelled = true;
            return false;
        }
        if (!columns) {
            columns = std::make_shared<ListData>();
            addColumns(*columns, q.record());
            knownSize = q.size();
            sinceHandOver.start();  // the wait for the first row is not reading time
        }
        if (!batch) {
            batch = std::make_shared<ListData>(columns->emptyCopy());
            if (knownSize > 0)
                batch->reserve(std::min(target, knownSize - outcome.rows));
            else if (target < INT_MAX)
                batch->reserve(target);
        }
        for (int c = 0; c < batch->columnCount(); ++c) batch->append(c, q.value(c));
        batch->endRow();
        if (batch->rowCount() >= target || sinceHandOver.elapsed() >= waitMs) handOver();
        return true;
    });
    if (batch && batch->rowCount() > 0) handOver();
    if (outcome.cancelled) return outcome;
    if (!read) {
        outcome.error = read.failure().text;
        return outcome;
    }
    if (!columns) {
        // No row came, so the streaming pass never saw the columns; an empty result is cheap to
        // run again whole, and an empty grid still shows its headers and fills the chooser.
        const auto rs = db.OpenRecordset(statement, values);
        if (!rs) {
            outcome.error = rs.failure().text;
            return outcome;
        }
        outcome.columns = std::make_shared<ListData>();
        for (const Recordset::Field& f : rs->fields()) outcome.columns->addColumn(f.name, f.kind);
    }
    outcome.ok = true;
    return outcome;
}

ListLoader::Result ListLoader::load(Database& db, const QString& statement,
                                    const QVariantList& values, const std::atomic<bool>* cancel) {
    std::shared_ptr<ListData> data;
    const Outcome outcome =
        stream(db, statement, values, cancel, wholeResult(), [&](std::shared_ptr<ListData> b) {
            if (data)
                data->appendRows(std::move(*b));
            else
                data = std::move(b);
        });
    Result result;
    if (!outcome.ok) {
        result.data = std::make_shared<const ListData>();
        result.error = outcome.cancelled ? QStringLiteral("已取消。") : outcome.error;
        return result;
    }
    result.data = data ? std::move(data) : outcome.columns;
    result.ok = true;
    return result;
}
