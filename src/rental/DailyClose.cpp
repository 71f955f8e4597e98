#include "rental/DailyClose.h"

#include <QHash>

#include "audit/AuditLog.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "rental/Ledger.h"

namespace {

QList<DailyClose::Line> ordered(const QStringList& order, const QHash<QString, DailyClose::Line>& lines) {
    QList<DailyClose::Line> out;
    for (const QString& name : order)
        if (lines.contains(name)) out << lines.value(name);
    for (auto it = lines.begin(); it != lines.end(); ++it)  // a value no window writes
        if (!order.contains(it.key())) out << *it;
    return out;
}

}  // namespace

const QStringList& ledgerTypes() {
    static const QStringList types = {schema::kPayDeposit, schema::kPayTopUp,
                                      schema::kPayRefund,  schema::kPayHold,
                                      schema::kPayHoldRelease, schema::kPayFine};
    return types;
}

QList<DailyCloseStatement> dailyCloseStatements(const QDate& day, const QString& clerk) {
    const QDateTime from(day, QTime(0, 0));
    const QDateTime to(day.addDays(1), QTime(0, 0));
    const auto byClerk = [&](const QString& column) {
        return clerk.isEmpty() ? QString() : QStringLiteral(" and {%1} = ?").arg(column);
    };
    QVariantList values{from, to};
    if (!clerk.isEmpty()) values << clerk;
    DailyCloseStatement sums{
        QStringLiteral("select {支付方式}, {类型}, sum({金额}), count(*) from {%1} "
                       "where {时间} >= ? and {时间} < ?")
                .arg(schema::kLedger) +
            byClerk(QStringLiteral("经办人")) +
            QStringLiteral(" group by {支付方式}, {类型}"),
        values};
    // Rent-outs and returns as the trail names them, whether or not money moved.
    values.prepend(AuditLog::kReturn);
    values.prepend(AuditLog::kRentOut);
    DailyCloseStatement counts{
        QStringLiteral("select {操作}, count(*) from {%1} where {操作} in (?, ?) "
                       "and {时间} >= ? and {时间} < ?")
                .arg(schema::kAuditLog) +
            byClerk(QStringLiteral("管理员")) + QStringLiteral(" group by {操作}"),
        values};
    return {sums, counts};
}

Result<DailyClose> dailyClose(Database& db, const QDate& day, const QString& clerk) {
    DailyClose close;
    close.day = day;
    close.clerk = clerk;
    const QList<DailyCloseStatement> statements = dailyCloseStatements(day, clerk);
    const Result<Recordset> rows = db.OpenRecordset(statements[0].sql, statements[0].values);
    if (!rows) return rows.failure();
    QHash<QString, DailyClose::Line> methods, types;
    for (int r = 0; r < rows->recordCount(); ++r) {
        const Money amount = Money::fromCents(rows->value(r, 2).toLongLong());
        const int count = rows->value(r, 3).toInt();
        for (auto [lines, name] : {std::pair{&methods, rows->value(r, 0).toString()},
                                   std::pair{&types, rows->value(r, 1).toString()}}) {
            DailyClose::Line& line = (*lines)[name];
            line.name = name;
            line.amount = line.amount + amount;
            line.count += count;
        }
        close.total = close.total + amount;
    }
    close.byMethod = ordered(ledger::paymentMethods(), methods);
    close.byType = ordered(ledgerTypes(), types);

    const Result<Recordset> counts = db.OpenRecordset(statements[1].sql, statements[1].values);
    if (!counts) return counts.failure();
    for (int r = 0; r < counts->recordCount(); ++r) {
        const int n = counts->value(r, 1).toInt();
        if (counts->value(r, 0).toString() == AuditLog::kRentOut) close.rentOuts = n;
        else close.returns = n;
    }
    return close;
}
