#include "browse/ListLoader.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <climits>

#include "browse/ListBatcher.h"
#include "browse/ListData.h"
#include "browse/OdbcListReader.h"
#include "browse/PgListReader.h"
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
    ListBatcher batcher(batching, deliver, &outcome);
    const bool pg = PgListReader::canRead(db);
    if (pg || OdbcListReader::canRead(db)) {
        if (pg)
            PgListReader::stream(db, statement, values, cancel, batcher, &outcome);
        else
            OdbcListReader::stream(db, statement, values, cancel, batcher, &outcome);
        batcher.finish();
        // An empty result: its columns, for the headers and the chooser.
        if (outcome.ok && outcome.rows == 0 && !outcome.columns && batcher.hasColumns())
            outcome.columns = std::make_shared<ListData>(batcher.columns().emptyCopy());
        return outcome;
    }

    const auto read = db.forEachRow(statement, values, [&](const QSqlQuery& q) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            outcome.cancelled = true;
            return false;
        }
        if (!batcher.hasColumns()) {
            auto columns = std::make_shared<ListData>();
            addColumns(*columns, q.record());
            batcher.setColumns(std::move(columns), q.size());
        }
        ListData& row = batcher.row();
        for (int c = 0; c < row.columnCount(); ++c) row.append(c, q.value(c));
        batcher.endRow();
        return true;
    });
    batcher.finish();
    if (outcome.cancelled) return outcome;
    if (!read) {
        outcome.error = read.failure().text;
        return outcome;
    }
    if (!batcher.hasColumns()) {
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
