#include "lists/read/ListLoader.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <climits>
#include <functional>

#include "lists/read/ListBatcher.h"
#include "lists/storage/ListData.h"
#include "lists/read/OdbcListReader.h"
#include "lists/read/PgListReader.h"
#include "data/ColumnKind.h"
#include "data/Database.h"

namespace {

void addColumns(ListData& data, const QSqlRecord& record) {
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        data.addColumn(f.name(), columnKind(f.name(), QMetaType::Type(f.metaType().id())));
    }
}

using Read = std::function<void(const QString& sql, ListBatcher& into, ListLoader::Outcome* out)>;

// The first `rows` rows by a statement of their own, then the whole result without them. The
// caller holds one snapshot for both: else a row changed in between would show twice, or linger
// after its deletion. False, and the transaction aborted, when the statement does not nest.
bool readScreenFirst(const QString& statement, int rows, const Read& read, ListBatcher& batcher,
                     ListLoader::Outcome* outcome) {
    ListLoader::Outcome ahead;
    std::shared_ptr<ListData> screen;
    const ListLoader::Deliver keep = [&](std::shared_ptr<ListData> b, bool) {
        screen = std::move(b);
    };
    ListBatcher screenBatcher(ListLoader::wholeResult(), keep, &ahead);
    read(QStringLiteral("select * from %1 first_rows limit %2")
             .arg(ListLoader::asSubquery(statement), QString::number(rows)),
         screenBatcher, &ahead);
    if (!ahead.ok && !ahead.cancelled) return false;
    if (ahead.cancelled) {
        outcome->cancelled = true;
    } else if (!screen || screen->rowCount() < rows) {
        // Fewer rows than asked for: that is the whole result.
        if (screen)
            batcher.leadWith(std::move(screen));
        else if (screenBatcher.hasColumns())
            outcome->columns = std::make_shared<ListData>(screenBatcher.columns().emptyCopy());
        outcome->ok = true;
    } else {
        batcher.leadWith(std::move(screen));
        read(statement, batcher, outcome);
    }
    return true;
}

}  // namespace

QString ListLoader::asSubquery(const QString& statement) {
    QString body = statement.trimmed();
    while (body.endsWith(QLatin1Char(';'))) body.chop(1);
    return QStringLiteral("(\n") + body + QStringLiteral("\n)");
}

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
        const bool inTwoParts = !pg && OdbcListReader::mayReadInTwoParts(db, statement);
        QString snapshot;  // exported for a second session
        const auto read = [&](const QString& sql, ListBatcher& into, Outcome* out) {
            if (pg)
                PgListReader::stream(db, sql, values, cancel, into, out);
            else
                OdbcListReader::stream(db, sql, values, snapshot, cancel, into, out);
            into.finish();
        };
        const auto begin = [&] {
            return pg ? PgListReader::beginSnapshot(db, &outcome.error)
                      : OdbcListReader::beginSnapshot(db, &outcome.error,
                                                      inTwoParts ? &snapshot : nullptr);
        };
        const auto end = [&] {
            if (pg)
                PgListReader::endSnapshot(db);
            else
                OdbcListReader::endSnapshot(db);
        };
        // psqlODBC lists read from a cursor, which lives in a transaction (psqlODBC's own, held
        // past the commit it makes outside one, would have the server store the whole rest).
        const bool screenFirst =
            batching.screenFirst && batching.firstRows > 0 && batching.firstRows < INT_MAX;
        bool inTransaction = screenFirst || !pg;
        if (inTransaction && !begin()) return outcome;
        bool done = false;
        if (screenFirst) {
            done = readScreenFirst(statement, batching.firstRows, read, batcher, &outcome);
            if (!done) {
                // A statement that does not nest: read it as it stands, after its failure.
                end();
                inTransaction = !pg;
                if (inTransaction && !begin()) return outcome;
            }
        }
        if (!done) read(statement, batcher, &outcome);
        if (inTransaction) end();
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
    const Outcome outcome = stream(db, statement, values, cancel, wholeResult(),
                                   [&](std::shared_ptr<ListData> b, bool) {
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
