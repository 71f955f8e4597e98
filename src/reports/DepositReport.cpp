#include "reports/DepositReport.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "reports/ReportSql.h"

ReportSql DepositReport::statement(const Database& db) {
    ReportSql q(db);
    // Both kinds in one read, each in its own order: k sorts the kinds, s and i within them.
    q << QStringLiteral(
             "select k, n, p, c, t0, t1, a from (select 0 as k, {合同编号} as n, "
             "{车牌ID} as p, {客户ID} as c, {租车时间} as t0, {还车时间} as t1, ")
      << q.cents(QStringLiteral("{实收押金费用}"))
      << QStringLiteral(" as a, {租车时间} as s, {ID} as i from {%1} where {合同状态} = ")
             .arg(schema::kContracts);
    q.value(schema::kContractOpen)
        << QStringLiteral(
               " union all select 1, r.{合同编号}, r.{车牌ID}, r.{客户ID}, h.{留存时间}, "
               "h.{到期日期}, h.{留存金额}, h.{到期日期}, h.{ID} from {%1} h "
               "left join {%2} r on r.{ID} = h.{合同ID} where h.{状态} = ")
               .arg(schema::kViolationHolds, schema::kContracts);
    q.value(schema::kHoldKept) << QStringLiteral(") t order by k, s, i");
    return q;
}

Result<QList<DepositReport::Line>> DepositReport::load(Database& db) {
    const ReportSql q = statement(db);
    Result<Recordset> rs = db.OpenRecordset(q.sql(), q.values());
    if (!rs) return rs.failure();
    QList<Line> lines;
    for (int r = 0; r < rs->recordCount(); ++r) {
        Line l;
        l.kind = rs->value(r, 0).toInt() == 0 ? Kind::OpenContract : Kind::ViolationHold;
        l.contractNo = rs->value(r, 1).toString().trimmed();
        l.plate = rs->value(r, 2).toString().trimmed();
        l.customer = rs->value(r, 3).toString().trimmed();
        l.pickUp = rs->value(r, 4).toDateTime();
        l.plannedReturn = rs->value(r, 5).toDateTime();
        l.deposit = Money::fromCents(centsOf(rs->value(r, 6)));
        lines << l;
    }
    return lines;
}

Money DepositReport::total(const QList<Line>& lines, Kind kind) {
    Money sum;
    for (const Line& l : lines)
        if (l.kind == kind) sum = sum + l.deposit;
    return sum;
}
