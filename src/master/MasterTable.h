#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

#include "audit/Actor.h"
#include "util/Result.h"

class Database;
class Recordset;
class Transaction;

// The statements of a master-data editor for one table: its row is always picked by the bound
// key, and every value travels as a bound parameter, so a name like O'Brien; Ltd is stored as
// typed. Failures come back with the driver's text and kind.
class MasterTable {
public:
    enum class Load { Found, NotFound };
    enum class Update { Done, Changed, Refused };

    // Why a rule that rests on other rows (a car's open contracts, say) refuses the write.
    struct Refusal {
        QString column;  // the input it is about
        QString message;
    };
    // Such a rule, given the row as stored now; nothing when the write may go on.
    using RowCheck = std::function<Result<std::optional<Refusal>>(const Recordset& row)>;

    MasterTable(Database& db, QString table);

    // The row's `columns` as the editor shows them: trimmed, NULL as the empty text.
    Result<Load> load(qint64 id, const QStringList& columns, QStringList* texts);
    // Every write is `actor`'s, who is named in its trail row and whose right it checks in its
    // transaction (see rights::mayWrite): a refusal writes nothing but its own trail row and
    // fails with kind NotPermitted. A write of the accounts that would leave no manager fails
    // (msg::kLastManager) with nothing written.
    Result<> insert(const Actor& actor, const QStringList& columns, const QVariantList& values);
    Result<> update(const Actor& actor, qint64 id, const QStringList& columns,
                    const QVariantList& values);
    // Writes `columns` to row `id` provided the row still shows `loadedTexts` in `loadedColumns`
    // (the texts load() gave this editor), in one transaction: Changed, with nothing written,
    // when another desk changed or deleted the row meanwhile. No columns: only the comparison.
    // `check` runs first, in the same transaction with the row held, so no other desk's write
    // comes between it and the write: Refused, with nothing written and its reason in *refusal,
    // when it refuses.
    Result<Update> updateIfUnchanged(const Actor& actor, qint64 id,
                                     const QStringList& loadedColumns,
                                     const QStringList& loadedTexts, const QStringList& columns,
                                     const QVariantList& values, const RowCheck& check = {},
                                     Refusal* refusal = nullptr);
    Result<> remove(const Actor& actor, qint64 id);
    // Whether any row holds `value` in `column`.
    Result<bool> contains(const QString& column, const QVariant& value);

    Database& db() const { return m_db; }

private:
    Result<> updateRow(const Actor& actor, Transaction& tx, qint64 id, const QStringList& columns,
                       const QVariantList& values);
    Result<> holdAccounts();
    Result<> leavesAManager(const QVariantMap& before);
    Database& m_db;
    QString m_table;
};

// What an input's text is bound as: amounts as numbers (empty as NULL), everything else as
// trimmed text, never NULL.
QVariant boundValue(const QString& text, bool number);
// An amount of money, bound as the decimal it is (empty as NULL).
QVariant boundMoney(const QString& text);

// The check an amount box passes: every character one of "0123456789.-+" (so a leading blank
// fails) and, when it is not empty, a number; "1-2", "1.2.3", "+" and "--" are refused.
bool isAmountCharacters(const QString& text);
bool isAmountNumber(const QString& text);
// No tariff, deposit or rate is below zero (an empty box passes).
bool isAmountNotNegative(const QString& text);
// Money is whole cents at most (188.88, not 188.885); an empty box or no number passes.
bool isAmountInWholeCents(const QString& text);
