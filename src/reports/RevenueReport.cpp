#include "reports/RevenueReport.h"

#include "audit/AuditLog.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "reports/ReportSql.h"

namespace {

// A server joins the clerks' trail rows and folds them per contract: a lookup per contract in a
// statement would be costed so high that the server compiles it first, which takes longer than
// the lookups themselves. SQLite looks each one up in the trail's index.
bool joinsPerContract(const ReportSql& q, RevenueReport::Grouping grouping) {
    return grouping == RevenueReport::Grouping::Clerk && q.dialect() != QLatin1String("sqlite");
}

// The key's expression, its values bound in place. A contract joins no customer or trail row
// twice: each is read as the first of its matches.
void appendKey(ReportSql& q, RevenueReport::Grouping grouping) {
    using G = RevenueReport::Grouping;
    switch (grouping) {
        case G::Day:
            q << q.dateKey(QStringLiteral("r.{归还日期}"), 10);
            return;
        case G::Month:
            q << q.dateKey(QStringLiteral("r.{归还日期}"), 7);
            return;
        case G::Year:
            q << q.dateKey(QStringLiteral("r.{归还日期}"), 4);
            return;
        case G::Car:
            q << QStringLiteral("r.{车牌ID}");
            return;
        case G::MemberType:
            if (q.dialect() == QLatin1String("sqlite")) {
                // The unary plus lets SQLite use the customers' expression index.
                q << QStringLiteral("(select min(c.{会员类型}) from %1 where %2 = +r.{客户ID})")
                         .arg(q.customers(QStringLiteral("c")),
                              q.customerText(QStringLiteral("c")));
            } else {
                q << QStringLiteral("c.m");
            }
            return;
        case G::Clerk:
            // The clerk who took the car back and settled the money.
            if (!joinsPerContract(q, grouping)) {
                q << QStringLiteral("(select min(a.{管理员}) from {%1} a where a.{数据表} = ")
                         .arg(schema::kAuditLog);
                q.value(schema::kContracts)
                    << QStringLiteral(" and a.{记录ID} = r.{ID} and a.{操作} = ");
                q.value(AuditLog::kReturn) << QStringLiteral(")");
            } else {
                q << QStringLiteral("min(a.{管理员})");
            }
            return;
    }
}

// A server hashes the customers once, by their text, where a lookup per contract would cost it
// more than the rest of the report together; SQLite looks each one up in the expression index.
void appendJoin(ReportSql& q, RevenueReport::Grouping grouping) {
    if (joinsPerContract(q, grouping)) {
        q << QStringLiteral(" left join {%1} a on a.{数据表} = ").arg(schema::kAuditLog);
        q.value(schema::kContracts) << QStringLiteral(" and a.{记录ID} = r.{ID} and a.{操作} = ");
        q.value(AuditLog::kReturn);
        return;
    }
    if (grouping != RevenueReport::Grouping::MemberType || q.dialect() == QLatin1String("sqlite"))
        return;
    const QString text = q.customerText(QStringLiteral("c"));
    q << QStringLiteral(
             " left join (select %1 as t, min(c.{会员类型}) as m from %2 group by %1) c "
             "on c.t = r.{客户ID}")
             .arg(text, q.customers(QStringLiteral("c")));
}

}  // namespace

ReportSql RevenueReport::statement(const Database& db, const ReportPeriod& period,
                                   Grouping grouping) {
    ReportSql q(db);
    // Folded per contract, each amount is its contract's one value.
    const bool folded = joinsPerContract(q, grouping);
    auto amount = [&](const QString& expression) {
        return folded ? QStringLiteral("min(%1)").arg(expression) : expression;
    };
    q << QStringLiteral("select k, count(*), sum(total), sum(overtime), sum(other) from (select ");
    appendKey(q, grouping);
    q << QStringLiteral(" as k, ") << amount(q.cents(QStringLiteral("r.{实际租车费用}")))
      << QStringLiteral(" as total, ")
      << amount(q.cents(QStringLiteral("r.{超时时间} * v.{超时费用}")))
      << QStringLiteral(" as overtime, ")
      << amount(q.cents(QStringLiteral("r.{加油费}")) + QStringLiteral(" + ") +
                q.cents(QStringLiteral("r.{罚单}")) + QStringLiteral(" + ") +
                q.cents(QStringLiteral("r.{维修费用}")) + QStringLiteral(" + ") +
                q.cents(QStringLiteral("r.{其它费用}")))
      << QStringLiteral(" as other from {%1} r left join {%2} v on v.{车牌号码} = r.{车牌ID}")
             .arg(schema::kContracts, schema::kCars);
    appendJoin(q, grouping);
    q << QStringLiteral(" where r.{合同状态} = ");
    q.value(schema::kContractReturned) << QStringLiteral(" and r.{归还日期} >= ");
    q.moment(period.start()) << QStringLiteral(" and r.{归还日期} < ");
    q.moment(period.end()) << (folded ? QStringLiteral(" group by r.{ID}") : QString())
                           << QStringLiteral(") t group by k order by k");
    return q;
}

Result<QList<RevenueReport::Line>> RevenueReport::load(Database& db, const ReportPeriod& period,
                                                       Grouping grouping) {
    const ReportSql q = statement(db, period, grouping);
    Result<Recordset> rs = db.OpenRecordset(q.sql(), q.values());
    if (!rs) return rs.failure();
    QList<Line> lines;
    for (int r = 0; r < rs->recordCount(); ++r) {
        Line l;
        l.key = rs->value(r, 0).toString().trimmed();
        l.contracts = rs->value(r, 1).toInt();
        l.total = Money::fromCents(centsOf(rs->value(r, 2)));
        l.overtime = Money::fromCents(centsOf(rs->value(r, 3)));
        l.other = Money::fromCents(centsOf(rs->value(r, 4)));
        l.rent = l.total - l.overtime - l.other;
        lines << l;
    }
    return lines;
}

RevenueReport::Line RevenueReport::sum(const QList<Line>& lines) {
    Line s;
    s.key = QStringLiteral("合计");
    for (const Line& l : lines) {
        s.contracts += l.contracts;
        s.rent = s.rent + l.rent;
        s.overtime = s.overtime + l.overtime;
        s.other = s.other + l.other;
        s.total = s.total + l.total;
    }
    return s;
}
