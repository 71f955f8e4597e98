#include "rental/Ledger.h"

#include "data/Database.h"
#include "data/Schema.h"

namespace ledger {

const QStringList& paymentMethods() {
    static const QStringList methods = {schema::kMethodCash, schema::kMethodWeChat,
                                        schema::kMethodAlipay, schema::kMethodCard,
                                        schema::kMethodOther};
    return methods;
}

bool isPaymentMethod(const QString& method) { return paymentMethods().contains(method); }

Result<> append(Database& db, const Actor& actor, qint64 contractId, const QDateTime& at,
                const QString& type, Money amount, const QString& method) {
    if (amount == Money()) return {};
    if (!isPaymentMethod(method)) return Failure{kNoMethodMessage};
    const Result<> inserted = db.ExeSql(
        QStringLiteral("insert into {%1} ({合同ID}, {时间}, {类型}, {金额}, {支付方式}, {经办人}) "
                       "values (?, ?, ?, ?, ?, ?)")
            .arg(schema::kLedger),
        {contractId, at, type, qlonglong(amount.cents()), method, actor.name});
    return inserted;
}

Result<Money> contractTotal(Database& db, qint64 contractId) {
    const FirstValue sum = db.GetFirstValue(
        QStringLiteral("select coalesce(sum({金额}), 0) from {%1} where {合同ID} = ?")
            .arg(schema::kLedger),
        {contractId});
    if (sum.failed()) return sum.failure();
    return Money::fromCents(sum.value().toLongLong());
}

QDateTime now() {
    const QDateTime t = QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec());
}

}  // namespace ledger
