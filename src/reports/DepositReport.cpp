#include "reports/DepositReport.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "reports/ReportSql.h"

ReportSql DepositReport::statement(const Database& db) {
    ReportSql q(db);
    q << QStringLiteral("select {合同编号}, {车牌ID}, {客户ID}, {租车时间}, {还车时间}, ")
      << q.cents(QStringLiteral("{实收押金费用}"))
      << QStringLiteral(" from {%1} where {合同状态} = ").arg(schema::kContracts);
    q.value(schema::kContractOpen) << QStringLiteral(" order by {租车时间}, {ID}");
    return q;
}

Result<QList<DepositReport::Line>> DepositReport::load(Database& db) {
    const ReportSql q = statement(db);
    Result<Recordset> rs = db.OpenRecordset(q.sql(), q.values());
    if (!rs) return rs.failure();
    QList<Line> lines;
    for (int r = 0; r < rs->recordCount(); ++r) {
        Line l;
        l.contractNo = rs->value(r, 0).toString().trimmed();
        l.plate = rs->value(r, 1).toString().trimmed();
        l.customer = rs->value(r, 2).toString().trimmed();
        l.pickUp = rs->value(r, 3).toDateTime();
        l.plannedReturn = rs->value(r, 4).toDateTime();
        l.deposit = Money::fromCents(centsOf(rs->value(r, 5)));
        lines << l;
    }
    return lines;
}

Money DepositReport::total(const QList<Line>& lines) {
    Money sum;
    for (const Line& l : lines) sum = sum + l.deposit;
    return sum;
}
