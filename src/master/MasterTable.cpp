#include "master/MasterTable.h"

#include "audit/AuditLog.h"
#include "data/Database.h"
#include "data/Recordset.h"
#include "util/Helpers.h"
#include "util/NumberText.h"

namespace {

QString braced(const QString& name) {
    return QLatin1Char('{') + name + QLatin1Char('}');
}

// The write's own result (its row count) once the transaction is committed.
Result<> committed(Transaction& tx, const Result<>& written) {
    if (const Result<> done = tx.commit(); !done) return done;
    return written;
}

}  // namespace

MasterTable::MasterTable(Database& db, QString table) : m_db(db), m_table(std::move(table)) {}

Result<MasterTable::Load> MasterTable::load(qint64 id, const QStringList& columns,
                                            QStringList* texts) {
    const Result<Recordset> rs = m_db.OpenRecordset(
        QStringLiteral("select * from %1 where {ID} = ?").arg(braced(m_table)), {id});
    if (!rs) return rs.failure();
    if (rs->isEmpty()) return Load::NotFound;
    texts->clear();
    for (const QString& column : columns) texts->append(rs->text(0, column));
    return Load::Found;
}

Result<> MasterTable::insert(const QStringList& columns, const QVariantList& values) {
    QStringList names, marks;
    for (const QString& column : columns) {
        names << braced(column);
        marks << QStringLiteral("?");
    }
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    const Result<> inserted =
        m_db.ExeSql(QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(braced(m_table), names.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", "))),
                    values);
    if (!inserted) return inserted;
    if (const Result<> logged = AuditLog::recordInsert(m_db, AuditLog::kAdd, m_table); !logged)
        return logged;
    return committed(tx, inserted);
}

Result<> MasterTable::update(qint64 id, const QStringList& columns, const QVariantList& values) {
    QStringList sets;
    for (const QString& column : columns) sets << braced(column) + QStringLiteral(" = ?");
    QVariantList bound = values;
    bound << id;
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    const Result<AuditLog::Row> before = AuditLog::read(m_db, m_table, id);
    if (!before) return before.failure();
    const Result<> updated = m_db.ExeSql(QStringLiteral("update %1 set %2 where {ID} = ?")
                                             .arg(braced(m_table), sets.join(QStringLiteral(", "))),
                                         bound);
    if (!updated) return updated;
    if (updated.rowsAffected() > 0) {
        if (const Result<> logged = AuditLog::record(m_db, AuditLog::kSave, m_table, id, *before);
            !logged)
            return logged;
    }
    return committed(tx, updated);
}

Result<> MasterTable::remove(qint64 id) {
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    const Result<AuditLog::Row> before = AuditLog::read(m_db, m_table, id);
    if (!before) return before.failure();
    const Result<> removed =
        m_db.ExeSql(QStringLiteral("delete from %1 where {ID} = ?").arg(braced(m_table)), {id});
    if (!removed) return removed;
    if (removed.rowsAffected() > 0) {
        if (const Result<> logged = AuditLog::record(m_db, AuditLog::kDelete, m_table, id, *before);
            !logged)
            return logged;
    }
    return committed(tx, removed);
}

Result<bool> MasterTable::contains(const QString& column, const QVariant& value) {
    const FirstValue v = m_db.GetFirstValue(
        QStringLiteral("select %1 from %2 where %1 = ?").arg(braced(column), braced(m_table)),
        {value});
    if (v.failed()) return v.failure();
    return !v.isNoRow();
}

QVariant boundValue(const QString& text, bool number) {
    const QString t = text.trimmed();
    if (number) {
        const auto n = parseNumber(t);
        return n ? QVariant(*n) : QVariant(QMetaType::fromType<double>());
    }
    // A null QString would be bound as NULL; an emptied box stores the empty text.
    return t.isNull() ? QString(QLatin1String("")) : t;
}

bool isAmountCharacters(const QString& text) {
    return IsNumberText(text);
}

bool isAmountNumber(const QString& text) {
    return text.isEmpty() || parseNumber(text).has_value();
}
