#include "master/MasterTable.h"

#include "audit/AuditLog.h"
#include "audit/Rights.h"
#include "data/Database.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Transaction.h"
#include "rental/Money.h"
#include "util/Helpers.h"
#include "util/Messages.h"
#include "util/NumberText.h"

namespace {

QString braced(const QString& name) {
    return QLatin1Char('{') + name + QLatin1Char('}');
}

// Another desk holding the row past the lock timeout is no error of this desk: one plain text.
Failure plain(const Failure& failure) {
    if (failure.kind == Failure::Kind::Busy) return {msg::kDatabaseBusy, failure.kind};
    return failure;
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

Result<> MasterTable::insert(const Actor& actor, const QStringList& columns,
                             const QVariantList& values) {
    QStringList names, marks;
    for (const QString& column : columns) {
        names << braced(column);
        marks << QStringLiteral("?");
    }
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    if (!rights::mayWrite(actor, m_table, rights::Write::Add, columns, values))
        return rights::refuse(m_db, tx, actor, AuditLog::kAdd, m_table);
    const Result<> inserted =
        m_db.ExeSql(QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(braced(m_table), names.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", "))),
                    values);
    if (!inserted) return inserted;
    if (const Result<> logged = AuditLog::recordInsert(m_db, actor, AuditLog::kAdd, m_table);
        !logged)
        return logged;
    return committed(tx, inserted);
}

Result<> MasterTable::update(const Actor& actor, qint64 id, const QStringList& columns,
                             const QVariantList& values) {
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    if (const Result<> held = holdAccounts(); !held) return held;
    const Result<> updated = updateRow(actor, tx, id, columns, values);
    if (!updated) return updated;
    return committed(tx, updated);
}

// An account's write takes the accounts first, so that the check after it that a manager is
// left sees every other desk's change of an account (two desks cannot each demote one of the
// last two managers).
Result<> MasterTable::holdAccounts() {
    if (m_table != schema::kAdmins) return {};
    return rights::lockAdministrators(m_db);
}

Result<> MasterTable::leavesAManager(const AuditLog::Row& before) {
    if (m_table != schema::kAdmins) return {};
    return rights::keepsAManager(m_db, before);
}

// The update and its trail row, inside the caller's transaction `tx`, which a refusal ends.
Result<> MasterTable::updateRow(const Actor& actor, Transaction& tx, qint64 id,
                                const QStringList& columns, const QVariantList& values) {
    QStringList sets;
    for (const QString& column : columns) sets << braced(column) + QStringLiteral(" = ?");
    QVariantList bound = values;
    bound << id;
    const Result<AuditLog::Row> before = AuditLog::read(m_db, m_table, id);
    if (!before) return before.failure();
    if (!rights::mayWrite(actor, m_table, rights::Write::Change, columns, values, *before))
        return rights::refuse(m_db, tx, actor, AuditLog::kSave, m_table, id);
    const Result<> updated = m_db.ExeSql(QStringLiteral("update %1 set %2 where {ID} = ?")
                                             .arg(braced(m_table), sets.join(QStringLiteral(", "))),
                                         bound);
    if (!updated) return updated;
    if (updated.rowsAffected() > 0) {
        if (const Result<> logged =
                AuditLog::record(m_db, actor, AuditLog::kSave, m_table, id, *before);
            !logged)
            return logged;
        if (const Result<> kept = leavesAManager(*before); !kept) return kept;
    }
    return updated;
}

Result<MasterTable::Update> MasterTable::updateIfUnchanged(
    const Actor& actor, qint64 id, const QStringList& loadedColumns, const QStringList& loadedTexts,
    const QStringList& columns, const QVariantList& values, const RowCheck& check,
    Refusal* refusal) {
    Transaction tx(m_db);
    if (!tx.isActive()) return plain(tx.failure());
    if (const Result<> held = holdAccounts(); !held) return plain(held.failure());
    // A server holds the row from the comparison to the write, and a rent-out of the car waits
    // for it; SQLite's transaction already keeps every other writer out.
    const Result<Recordset> rs = m_db.OpenRecordset(
        m_db.lockingSelect(QStringLiteral("*"), braced(m_table), QStringLiteral("{ID} = ?")), {id});
    if (!rs) return plain(rs.failure());
    if (rs->isEmpty()) return Update::Changed;
    if (check) {
        const Result<std::optional<Refusal>> refused = check(*rs);
        if (!refused) return plain(refused.failure());
        if (*refused) {
            if (refusal) *refusal = **refused;
            return Update::Refused;
        }
    }
    for (int i = 0; i < loadedColumns.size(); ++i)
        if (rs->text(0, loadedColumns.at(i)) != loadedTexts.value(i)) return Update::Changed;
    if (!columns.isEmpty()) {
        if (const Result<> updated = updateRow(actor, tx, id, columns, values); !updated)
            return plain(updated.failure());
    }
    if (const Result<> committed = tx.commit(); !committed) return plain(committed.failure());
    return Update::Done;
}

Result<> MasterTable::remove(const Actor& actor, qint64 id) {
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    if (!rights::mayWrite(actor, m_table, rights::Write::Delete))
        return rights::refuse(m_db, tx, actor, AuditLog::kDelete, m_table, id);
    if (const Result<> held = holdAccounts(); !held) return held;
    const Result<AuditLog::Row> before = AuditLog::read(m_db, m_table, id);
    if (!before) return before.failure();
    const Result<> removed =
        m_db.ExeSql(QStringLiteral("delete from %1 where {ID} = ?").arg(braced(m_table)), {id});
    if (!removed) return removed;
    if (removed.rowsAffected() > 0) {
        if (const Result<> logged =
                AuditLog::record(m_db, actor, AuditLog::kDelete, m_table, id, *before);
            !logged)
            return logged;
        if (const Result<> kept = leavesAManager(*before); !kept) return kept;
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

QVariant boundMoney(const QString& text) {
    const std::optional<Money> amount =
        text.trimmed().isEmpty() ? std::nullopt : Money::parse(text);
    return sqlValue(amount);
}

bool isAmountCharacters(const QString& text) {
    return IsNumberText(text);
}

bool isAmountNumber(const QString& text) {
    return text.isEmpty() || parseNumber(text).has_value();
}

bool isAmountNotNegative(const QString& text) {
    const std::optional<double> n = parseNumber(text);
    return !n || *n >= 0;
}

bool isAmountInWholeCents(const QString& text) {
    return !parseNumber(text) || isWholeCents(text);
}
