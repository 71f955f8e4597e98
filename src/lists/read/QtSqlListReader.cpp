#include "lists/read/QtSqlListReader.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/Database.h"
#include "lists/read/ListBatcher.h"
#include "lists/storage/ListData.h"

QtSqlListReader::QtSqlListReader(Database& db, QVariantList values, const std::atomic<bool>* cancel)
    : ListReader(db, std::move(values), cancel) {}

void QtSqlListReader::read(const QString& sql, ListBatcher& batcher, ListReadOutcome* outcome) {
    const auto rows = m_db.forEachRow(sql, m_values, [&](const QSqlQuery& q) {
        if (stopsAtCancel(outcome)) return false;
        if (!batcher.hasColumns()) {
            auto columns = std::make_shared<ListData>();
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i) {
                const QSqlField f = record.field(i);
                addColumn(*columns, f.name(), QMetaType::Type(f.metaType().id()));
            }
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
