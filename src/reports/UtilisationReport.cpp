#include "reports/UtilisationReport.h"

#include <algorithm>

#include "data/Database.h"
#include "data/Schema.h"
#include "reports/ReportSql.h"

namespace {

// Days of the period the car's current repair keeps it in the workshop.
int repairDays(const ReportPeriod& period, const QDate& today, const QString& status,
               const QString& endText) {
    if (status != schema::kCarRepair) return 0;
    const QDate end = endText.isEmpty() ? period.last : QDate::fromString(endText, Qt::ISODate);
    const QDate from = std::max(period.first, today);
    const QDate to = std::min(period.last, end.isValid() ? end : period.last);
    return from > to ? 0 : int(from.daysTo(to) + 1);
}

}  // namespace

ReportSql UtilisationReport::statement(const Database& db, const ReportPeriod& period,
                                       const QDateTime& now) {
    ReportSql q(db);
    q << QStringLiteral("select v.{车牌号码}, v.{车辆名称}, v.{汽车状态}, v.{维修结束日期}, sum(")
      << q.secondsBetween(QStringLiteral("r.s"), QStringLiteral("r.e"))
      << QStringLiteral(") from {%1} v left join (select u.p, case when u.b > ").arg(schema::kCars);
    q.moment(period.start()) << QStringLiteral(" then u.b else ");
    q.moment(period.start()) << QStringLiteral(" end as s, case when u.e < ");
    q.moment(period.end()) << QStringLiteral(" then u.e else ");
    q.moment(period.end()) << QStringLiteral(" end as e from (");
    // The contracts that overlap the period, each from pick-up to its end, in three parts an
    // index reaches apiece rather than one condition that reads every contract ever signed: the
    // returns by their date; a return without one, to its planned return; and any other
    // contract, as an open one, to its planned return or to now once that has passed.
    q << QStringLiteral(
             "select r.{车牌ID} as p, r.{租车时间} as b, r.{归还日期} as e from {%1} r "
             "where r.{合同状态} = ")
             .arg(schema::kContracts);
    q.value(schema::kContractReturned) << QStringLiteral(" and r.{归还日期} > ");
    q.moment(period.start()) << QStringLiteral(" and r.{租车时间} < ");
    q.moment(period.end()) << QStringLiteral(
                                  " union all select r.{车牌ID}, r.{租车时间}, r.{还车时间} "
                                  "from {%1} r where r.{合同状态} = ")
                                  .arg(schema::kContracts);
    q.value(schema::kContractReturned)
        << QStringLiteral(" and r.{归还日期} is null and ")
        << q.unindexed(QStringLiteral("r.{还车时间}")) << QStringLiteral(" > ");
    q.moment(period.start()) << QStringLiteral(" and ")
                             << q.unindexed(QStringLiteral("r.{租车时间}"))
                             << QStringLiteral(" < ");
    auto appendOpenEnd = [&] {
        q << QStringLiteral("case when r.{还车时间} > ");
        q.moment(now) << QStringLiteral(" then r.{还车时间} else ");
        q.moment(now) << QStringLiteral(" end");
    };
    q.moment(period.end()) << QStringLiteral(" union all select r.{车牌ID}, r.{租车时间}, ");
    appendOpenEnd();
    q << QStringLiteral(" from {%1} r where (r.{合同状态} < ").arg(schema::kContracts);
    q.value(schema::kContractReturned) << QStringLiteral(" or r.{合同状态} > ");
    q.value(schema::kContractReturned)
        << QStringLiteral(" or r.{合同状态} is null) and ")
        << q.unindexed(QStringLiteral("r.{租车时间}")) << QStringLiteral(" < ");
    q.moment(period.end()) << QStringLiteral(" and ");
    appendOpenEnd();
    q << QStringLiteral(" > ");
    q.moment(period.start()) << QStringLiteral(
        ") u) r on r.p = v.{车牌号码} group by v.{车牌号码}, v.{车辆名称}, v.{汽车状态}, "
        "v.{维修结束日期} order by v.{车牌号码}");
    return q;
}

Result<QList<UtilisationReport::Line>> UtilisationReport::load(Database& db,
                                                               const ReportPeriod& period,
                                                               const QDateTime& now) {
    const ReportSql q = statement(db, period, now);
    Result<Recordset> rs = db.OpenRecordset(q.sql(), q.values());
    if (!rs) return rs.failure();
    QList<Line> lines;
    for (int r = 0; r < rs->recordCount(); ++r) {
        Line l;
        l.plate = rs->value(r, 0).toString().trimmed();
        l.name = rs->value(r, 1).toString().trimmed();
        l.repairDays = repairDays(period, now.date(), rs->value(r, 2).toString().trimmed(),
                                  rs->value(r, 3).toString().trimmed());
        l.availableHours = double(period.days() - l.repairDays) * 24;
        l.rentedHours = rs->value(r, 4).toDouble() / 3600;
        lines << l;
    }
    return lines;
}

double UtilisationReport::fleetRatio(const QList<Line>& lines) {
    double rented = 0, available = 0;
    for (const Line& l : lines) {
        rented += l.rentedHours;
        available += l.availableHours;
    }
    return available > 0 ? rented / available : 0;
}

QList<UtilisationReport::Line> UtilisationReport::idlest(QList<Line> lines, int count) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.idleHours() > b.idleHours(); });
    return lines.mid(0, count);
}
