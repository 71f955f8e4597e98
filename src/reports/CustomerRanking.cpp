#include "reports/CustomerRanking.h"

#include <QSqlQuery>

#include "data/Database.h"
#include "data/Schema.h"
#include "reports/ReportSql.h"

ReportSql CustomerRanking::statement(const Database& db, const ReportPeriod& period, By by,
                                     int count) {
    ReportSql q(db);
    q << QStringLiteral(
             "select k, sum(revenue) as revenue, sum(rentals) as rentals from (select "
             "{客户ID} as k, ")
      << q.cents(QStringLiteral("{实际租车费用}"))
      << QStringLiteral(" as revenue, 0 as rentals from {%1} where {合同状态} = ")
             .arg(schema::kContracts);
    q.value(schema::kContractReturned) << QStringLiteral(" and {归还日期} >= ");
    q.moment(period.start()) << QStringLiteral(" and {归还日期} < ");
    q.moment(period.end()) << QStringLiteral(
                                  " union all select {客户ID}, 0, 1 from {%1} where {租车时间} >= ")
                                  .arg(schema::kContracts);
    q.moment(period.start()) << QStringLiteral(" and {租车时间} < ");
    q.moment(period.end()) << QStringLiteral(") t group by k order by %1 desc, k")
                                  .arg(by == By::Revenue ? QStringLiteral("revenue")
                                                         : QStringLiteral("rentals"));
    // The server sorts for the first few only, and sends no more.
    q.firstRows(count);
    return q;
}

Result<QList<CustomerRanking::Line>> CustomerRanking::load(Database& db, const ReportPeriod& period,
                                                           By by, int count) {
    const ReportSql q = statement(db, period, by, count);

    QList<Line> lines;
    const Result<> read = db.forEachRow(q.sql(), q.values(), [&](const QSqlQuery& row) {
        Line l;
        l.customer = row.value(0).toString().trimmed();
        l.revenue = Money::fromCents(centsOf(row.value(1)));
        l.rentals = row.value(2).toInt();
        lines << l;
        return true;
    });
    if (!read) return read.failure();
    return lines;
}
