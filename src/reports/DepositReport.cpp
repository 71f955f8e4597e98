#include "reports/DepositReport.h"

#include "data/Database.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "reports/ReportSql.h"

ReportSql DepositReport::statement(const Database& db) {
    ReportSql q(db);
    // Both kinds in one read, each in its own order: k sorts the kinds, s and i within them.
    // The times are named apart from their columns, so they come back as they are stored.
    // A server hands its times over as text cut to the minute: its driver would build a date-time
    // of each, slower than the read itself. SQLite's stored text is cut below.
    const bool server = db.dialect() != QLatin1String("sqlite");
    const auto minute = [&](const QString& column) {
        return server ? q.dateKey(column, 16) : column;
    };
    q << QStringLiteral("select k, n, p, c, %1, %2, a from (select 0 as k, {合同编号} as n, ")
             .arg(minute(QStringLiteral("t0")), minute(QStringLiteral("t1")))
      << QStringLiteral("{车牌ID} as p, {客户ID} as c, {租车时间} as t0, {还车时间} as t1, ")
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

namespace {

// A stored time to the minute, "2026-03-15 12:00". The form the program writes is cut, not
// parsed: a local time built for each of some ten thousand lines costs more than their read.
QString minuteText(const QVariant& stored) {
    static constexpr char kForm[] = "0000-00-00 00:00:00";
    if (stored.metaType().id() == QMetaType::QString) {
        const QString s = stored.toString();
        // The stored form, or a server's text already cut to the minute.
        bool fixed = s.size() == int(sizeof kForm) - 1 || s.size() == 16;
        for (int i = 0; i < s.size() && fixed; ++i) {
            const char16_t c = s.at(i).unicode();
            fixed = kForm[i] == '0' ? c >= u'0' && c <= u'9' : c == char16_t(kForm[i]);
        }
        if (fixed) return s.left(16);
    }
    const QDateTime t = storedDateTime(stored);
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

}  // namespace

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
        l.pickUp = minuteText(rs->value(r, 4));
        l.plannedReturn = minuteText(rs->value(r, 5));
        if (l.kind == Kind::ViolationHold) l.plannedReturn.truncate(10);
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
