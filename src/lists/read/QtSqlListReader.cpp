#include "lists/read/QtSqlListReader.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/ColumnKind.h"
#include "data/Database.h"
#include "lists/read/ListBatcher.h"
#include "lists/storage/ListData.h"

namespace {

void addColumns(ListData& data, const QSqlRecord& record) {
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        data.addColumn(f.name(), columnKind(f.name(), QMetaType::Type(f.metaType().id())));
    }
}

}  // namespace

QtSqlListReader::QtSqlListReader(Database& db, QVariantList values, const std::atomic<bool>* cancel)
    : m_db(db), m_values(std::move(values)), m_cancel(cancel) {}

void QtSqlListReader::read(const QString& sql, ListBatcher& batcher, ListReadOutcome* outcome) {
    const auto rows = m_db.forEachRow(sql, m_values, [&](const QSqlQuery& q) {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
            outcome->cancelled = true;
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
    if (outcome->cancelled) return;
    if (!rows) {
        outcome->status = rows.failure();
        return;
    }
    if (!batcher.hasColumns()) {
        // No row came, so the streaming pass never saw the columns; an empty result is cheap to
        // run again whole, and an empty grid still shows its headers and fills the chooser.
        const auto rs = m_db.OpenRecordset(sql, m_values);
        if (!rs) {
            outcome->status = rs.failure();
            return;
        }
        outcome->columns = std::make_shared<ListData>();
        for (const Recordset::Field& f : rs->fields()) outcome->columns->addColumn(f.name, f.kind);
    }
}
