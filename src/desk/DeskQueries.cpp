#include "desk/DeskQueries.h"

#include <QHash>
#include <QSet>

#include "data/Database.h"
#include "data/Schema.h"

namespace {

enum StatementIndex { kCarsAt, kDepositAt, kOpenAt, kRentalsAt, kRevenueAt };

QDateTime startOf(const QDate& day) {
    return QDateTime(day, QTime(0, 0));
}

double amountOf(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

}  // namespace

QString DeskQueries::dayOf(const QString& column) const {
    // Date-times are text in one fixed form on SQLite; the servers store timestamps.
    if (m_db.backend() == ConnectionSettings::Backend::Sqlite)
        return QStringLiteral("substr({%1}, 1, 10)").arg(column);
    return QStringLiteral("cast({%1} as date)").arg(column);
}

QList<DeskQueries::Statement> DeskQueries::statements(const QDateTime& now) const {
    const QDateTime tomorrow = startOf(now.date().addDays(1));
    const QDateTime firstDay = startOf(now.date().addDays(1 - kChartDays));
    const QString rentalDay = dayOf(QStringLiteral("租车时间"));
    const QString returnDay = dayOf(QStringLiteral("归还日期"));
    QList<Statement> s(kRevenueAt + 1);
    s[kCarsAt] = {QStringLiteral("select {汽车状态}, count(*) from {%1} group by {汽车状态}")
                      .arg(schema::kCars),
                  {}};
    s[kDepositAt] = {QStringLiteral("select sum({实收押金费用}) from {%1} where {合同状态} = ?")
                         .arg(schema::kContracts),
                     {schema::kContractOpen}};
    // vFind brings the car's name and the customer's; the car's hourly rate comes from its row.
    s[kOpenAt] = {
        QStringLiteral("select f.{ID}, f.{合同编号}, f.{车牌ID}, f.{车辆名称}, f.{客户ID}, "
                       "f.{客户名称}, f.{电话}, f.{还车时间}, v.{超时费用} "
                       "from {%1} f left join {%2} v on v.{车牌号码} = f.{车牌ID} "
                       "where f.{合同状态} = ? and f.{还车时间} < ? order by f.{还车时间}, f.{ID}")
            .arg(schema::kFindView, schema::kCars),
        {schema::kContractOpen, tomorrow}};
    s[kRentalsAt] = {QStringLiteral("select %1, count(*) from {%2} "
                                    "where {租车时间} >= ? and {租车时间} < ? group by %1")
                         .arg(rentalDay, schema::kContracts),
                     {firstDay, tomorrow}};
    s[kRevenueAt] = {
        QStringLiteral("select %1, sum({实际租车费用}) from {%2} "
                       "where {合同状态} = ? and {归还日期} >= ? and {归还日期} < ? group by %1")
            .arg(returnDay, schema::kContracts),
        {schema::kContractReturned, firstDay, tomorrow}};
    return s;
}

Result<DeskFigures> DeskQueries::load(const QDateTime& now) {
    const QList<Statement> s = statements(now);
    QList<Recordset> results;
    for (const Statement& statement : s) {
        Result<Recordset> rs = m_db.OpenRecordset(statement.sql, statement.values);
        if (!rs) return rs.failure();
        results.append(std::move(rs).value());
    }

    DeskFigures f;
    f.now = now;
    const Recordset& cars = results[kCarsAt];
    for (int r = 0; r < cars.recordCount(); ++r) {
        const QString status = cars.value(r, 0).toString();
        const int count = cars.value(r, 1).toInt();
        if (status == schema::kCarAvailable)
            f.cars.available += count;
        else if (status == schema::kCarInUse)
            f.cars.inUse += count;
        else if (status == schema::kCarRepair)
            f.cars.repair += count;
    }

    if (!results[kDepositAt].isEmpty())
        f.depositCents = desk::centsOf(amountOf(results[kDepositAt].value(0, 0)));

    const QDateTime today = startOf(now.date());
    const Recordset& open = results[kOpenAt];
    // A customer text that two customers share joins twice; the contract is listed once.
    QSet<qint64> seen;
    for (int r = 0; r < open.recordCount(); ++r) {
        const QVariantList& row = open.row(r);
        DeskContract c;
        c.id = row.value(0).toLongLong();
        if (seen.contains(c.id)) continue;
        seen.insert(c.id);
        c.contractNo = row.value(1).toString().trimmed();
        c.plate = row.value(2).toString().trimmed();
        c.carName = row.value(3).toString().trimmed();
        c.customer = row.value(5).isNull() ? row.value(4).toString().trimmed()
                                           : row.value(5).toString().trimmed();
        c.phone = row.value(6).toString().trimmed();
        c.plannedReturn = row.value(7).toDateTime();
        c.hoursLate = desk::hoursLate(c.plannedReturn, now);
        c.overdue = c.hoursLate > 0;
        if (c.overdue && !row.value(8).isNull())
            c.overtimeCents = desk::overtimeCents(c.hoursLate, row.value(8).toDouble());
        if (c.overdue) f.overdue.append(c);
        if (c.plannedReturn >= today) f.dueToday.append(c);
    }

    QHash<QDate, DeskDay> byDay;
    const Recordset& rentals = results[kRentalsAt];
    for (int r = 0; r < rentals.recordCount(); ++r)
        byDay[rentals.value(r, 0).toDate()].rentals += rentals.value(r, 1).toInt();
    const Recordset& revenue = results[kRevenueAt];
    for (int r = 0; r < revenue.recordCount(); ++r)
        byDay[revenue.value(r, 0).toDate()].revenueCents +=
            desk::centsOf(amountOf(revenue.value(r, 1)));
    for (int d = kChartDays - 1; d >= 0; --d) {
        const QDate day = now.date().addDays(-d);
        DeskDay figure = byDay.value(day);
        figure.day = day;
        f.days.append(figure);
    }
    return f;
}
