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

// The day, month or year of `column` as the key; false for a key of another kind.
bool appendDateKey(ReportSql& q, RevenueReport::Grouping grouping, const QString& column) {
    using G = RevenueReport::Grouping;
    const int length = grouping == G::Day     ? 10
                       : grouping == G::Month ? 7
                       : grouping == G::Year  ? 4
                                              : 0;
    if (length == 0) return false;
    q << q.dateKey(column, length);
    return true;
}

// The key's expression, its values bound in place. A contract joins no customer or trail row
// twice: each is read as the first of its matches.
void appendKey(ReportSql& q, RevenueReport::Grouping grouping) {
    using G = RevenueReport::Grouping;
    if (appendDateKey(q, grouping, QStringLiteral("r.{归还日期}"))) return;
    switch (grouping) {
        case G::Day:
        case G::Month:
        case G::Year:
            return;  // keyed above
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

// The key of a fine in the ledger: its row's day, month or year and the clerk who took it;
// its contract's car and customer.
void appendFineKey(ReportSql& q, RevenueReport::Grouping grouping) {
    if (appendDateKey(q, grouping, QStringLiteral("l.{时间}"))) return;
    if (grouping == RevenueReport::Grouping::Clerk)
        q << QStringLiteral("l.{经办人}");
    else
        appendKey(q, grouping);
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
    // A fine's row carries no contract's charge: the count is of the contracts alone.
    q << QStringLiteral(
        "select k, count(total), sum(total), sum(overtime), sum(other), sum(fine) from (select ");
    appendKey(q, grouping);
    q << QStringLiteral(" as k, ") << amount(q.cents(QStringLiteral("r.{实际租车费用}")))
      << QStringLiteral(" as total, ")
      << amount(q.cents(QStringLiteral("r.{超时时间} * v.{超时费用}")))
      << QStringLiteral(" as overtime, ")
      << amount(q.cents(QStringLiteral("r.{加油费}")) + QStringLiteral(" + ") +
                q.cents(QStringLiteral("r.{罚单}")) + QStringLiteral(" + ") +
                q.cents(QStringLiteral("r.{维修费用}")) + QStringLiteral(" + ") +
                q.cents(QStringLiteral("r.{其它费用}")))
      << QStringLiteral(
             " as other, 0 as fine from {%1} r left join {%2} v on v.{车牌号码} = r.{车牌ID}")
             .arg(schema::kContracts, schema::kCars);
    appendJoin(q, grouping);
    q << QStringLiteral(" where r.{合同状态} = ");
    q.value(schema::kContractReturned) << QStringLiteral(" and r.{归还日期} >= ");
    q.moment(period.start()) << QStringLiteral(" and r.{归还日期} < ");
    q.moment(period.end()) << (folded ? QStringLiteral(" group by r.{ID}") : QString());
    // The fines charged at a hold's release count on the day of their ledger row, not of the
    // return: that is when the shop takes the money.
    q << QStringLiteral(" union all select ");
    appendFineKey(q, grouping);
    q << QStringLiteral(" as k, null, null, null, l.{金额} from {%1} l").arg(schema::kLedger);
    if (grouping == Grouping::Car || grouping == Grouping::MemberType) {
        q << QStringLiteral(" left join {%1} r on r.{ID} = l.{合同ID}").arg(schema::kContracts);
        appendJoin(q, grouping);
    }
    q << QStringLiteral(" where l.{类型} = ");
    q.value(schema::kPayFine) << QStringLiteral(" and l.{时间} >= ");
    q.moment(period.start()) << QStringLiteral(" and l.{时间} < ");
    q.moment(period.end()) << QStringLiteral(") t group by k order by k");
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
        l.fines = Money::fromCents(centsOf(rs->value(r, 5)));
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
        s.fines = s.fines + l.fines;
    }
    return s;
}
