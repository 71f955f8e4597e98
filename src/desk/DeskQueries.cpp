#include "desk/DeskQueries.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include "data/CustomerMatch.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "rental/Money.h"
#include "rental/StoredAmount.h"

namespace {

enum StatementIndex { kCarsAt, kDepositAt, kOpenAt, kRentalsAt, kRevenueAt };

QDateTime startOf(const QDate& day) {
    return QDateTime(day, QTime(0, 0));
}

// A sum of amounts, rounded once; no rows sum to NULL, which is 0.
Money amountOf(const QVariant& v) {
    return moneyFromStored(v).value_or(Money());
}

}  // namespace

bool DeskQueries::dayPerColumn() const {
    // The program always gives its own SQLite file the indexes, so the day ranges are cheap
    // there. A server login may lack the right to add them: then thirty ranges would be thirty
    // passes over the contracts, where grouping by date stays one.
    return m_db.backend() == ConnectionSettings::Backend::Sqlite;
}

QList<DeskQueries::Statement> DeskQueries::statements(const QDateTime& now) const {
    const QDateTime tomorrow = startOf(now.date().addDays(1));
    const QDateTime firstDay = startOf(now.date().addDays(1 - kChartDays));
    QList<Statement> s(kRevenueAt + 1);
    s[kCarsAt] = {QStringLiteral("select {汽车状态}, count(*) from {%1} group by {汽车状态}")
                      .arg(schema::kCars),
                  {}};
    s[kDepositAt] = {QStringLiteral("select sum({实收押金费用}) from {%1} where {合同状态} = ?")
                         .arg(schema::kContracts),
                     {schema::kContractOpen}};
    // From the tables, whose columns the schema check guarantees (a shop's own vFind may lack
    // the car's or the customer's name), the customer by the display text contracts keep.
    const QString customerJoin = customers::match(m_db, QStringLiteral("r.{客户ID}"));
    s[kOpenAt] = {
        QStringLiteral("select r.{ID}, r.{合同编号}, r.{车牌ID}, v.{车辆名称}, r.{客户ID}, "
                       "c.{客户名称}, c.{电话}, r.{还车时间}, v.{超时费用} "
                       "from {%1} r left join {%2} v on v.{车牌号码} = r.{车牌ID} "
                       "left join %3 on %4 "
                       "where r.{合同状态} = ? and r.{还车时间} < ? order by r.{还车时间}, r.{ID}")
            .arg(schema::kContracts, schema::kCars, customers::source(m_db), customerJoin),
        {schema::kContractOpen, tomorrow}};
    if (dayPerColumn()) {
        // One row, a column per day: each day is its own range on an index, which costs far
        // less than grouping the month's rows by a day cut from their text.
        QStringList rentals, revenue;
        QVariantList rentalValues, revenueValues;
        for (int d = 0; d < kChartDays; ++d) {
            const QDateTime from = startOf(firstDay.date().addDays(d));
            const QDateTime to = startOf(firstDay.date().addDays(d + 1));
            rentals << QStringLiteral(
                           "(select count(*) from {%1} where {租车时间} >= ? and "
                           "{租车时间} < ?)")
                           .arg(schema::kContracts);
            rentalValues << from << to;
            revenue << QStringLiteral(
                           "(select sum({实际租车费用}) from {%1} where {合同状态} = ? and "
                           "{归还日期} >= ? and {归还日期} < ?)")
                           .arg(schema::kContracts);
            revenueValues << schema::kContractReturned << from << to;
        }
        s[kRentalsAt] = {QStringLiteral("select ") + rentals.join(QStringLiteral(", ")),
                         rentalValues};
        s[kRevenueAt] = {QStringLiteral("select ") + revenue.join(QStringLiteral(", ")),
                         revenueValues};
        return s;
    }
    // A server groups the month's rows by their date in one pass, with or without the indexes.
    const QString rentalDay = QStringLiteral("cast({租车时间} as date)");
    const QString returnDay = QStringLiteral("cast({归还日期} as date)");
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
    for (int i = 0; i < s.size(); ++i) {
        if (i == kOpenAt) {  // read row by row below, into the lists themselves
            results.append(Recordset());
            continue;
        }
        Result<Recordset> rs = m_db.OpenRecordset(s[i].sql, s[i].values);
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

    if (!results[kDepositAt].isEmpty()) f.deposit = amountOf(results[kDepositAt].value(0, 0));

    const QDateTime today = startOf(now.date());
    // A customer text that two customers share joins twice; the contract is listed once.
    QSet<qint64> seen;
    const Result<> listed =
        m_db.forEachRow(s[kOpenAt].sql, s[kOpenAt].values, [&](const QSqlQuery& row) {
            DeskContract c;
            c.id = row.value(0).toLongLong();
            if (seen.contains(c.id)) return true;
            seen.insert(c.id);
            c.contractNo = row.value(1).toString().trimmed();
            c.plate = row.value(2).toString().trimmed();
            c.carName = row.value(3).toString().trimmed();
            // Columns in order: an ODBC driver may not go back to one it has passed.
            const QVariant customerText = row.value(4);
            const QVariant customerName = row.value(5);
            c.customer = (customerName.isNull() ? customerText : customerName).toString().trimmed();
            c.phone = row.value(6).toString().trimmed();
            c.plannedReturn = storedDateTime(row.value(7));
            c.hoursLate = desk::hoursLate(c.plannedReturn, now);
            c.overdue = c.hoursLate > 0;
            const std::optional<StoredAmount> hourlyRate = StoredAmount::fromStored(row.value(8));
            if (c.overdue && hourlyRate)
                c.overtime = desk::overtimeCharge(c.hoursLate, *hourlyRate);
            if (c.overdue) f.overdue.append(c);
            if (c.plannedReturn >= today) f.dueToday.append(c);
            return true;
        });
    if (!listed) return listed.failure();

    const Recordset& rentals = results[kRentalsAt];
    const Recordset& revenue = results[kRevenueAt];
    QHash<QDate, DeskDay> byDay;
    if (!dayPerColumn()) {
        for (int r = 0; r < rentals.recordCount(); ++r)
            byDay[rentals.value(r, 0).toDate()].rentals += rentals.value(r, 1).toInt();
        for (int r = 0; r < revenue.recordCount(); ++r)
            byDay[revenue.value(r, 0).toDate()].revenue =
                byDay[revenue.value(r, 0).toDate()].revenue + amountOf(revenue.value(r, 1));
    }
    for (int d = 0; d < kChartDays; ++d) {
        const QDate date = now.date().addDays(d + 1 - kChartDays);
        DeskDay day = byDay.value(date);
        day.day = date;
        if (dayPerColumn()) {
            if (!rentals.isEmpty()) day.rentals = rentals.value(0, d).toInt();
            if (!revenue.isEmpty()) day.revenue = amountOf(revenue.value(0, d));
        }
        f.days.append(day);
    }
    return f;
}
