#include "master/CarServices.h"

#include <QDateTime>

#include "audit/AuditLog.h"
#include "audit/Rights.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Transaction.h"

namespace {

std::optional<qint64> intOf(const QVariant& v) {
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return v.isValid() && !v.isNull() && ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

Result<> CarServices::record(const Actor& actor, const ServiceRecord& r, const QDate& today,
                             qint64* id) {
    const QString plate = r.plate.trimmed();
    if (plate.isEmpty()) return Failure{kNoCarMessage};
    if (!r.date.isValid()) return Failure{kNoDateMessage};
    if (r.date > today) return Failure{kFutureDateMessage.arg(r.date.toString(Qt::ISODate))};
    if (r.odometerKm < 0) return Failure{kOdometerMessage};
    if (r.cost < Money()) return Failure{kCostMessage};
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    // Desk work: a clerk records a service as a manager does.
    if (!rights::mayWrite(actor, schema::kServices, rights::Write::Add))
        return rights::refuse(m_db, tx, actor, kRecordAction, schema::kServices);
    const FirstValue known = m_db.GetFirstValue(
        QStringLiteral("select count(*) from {%1} where {车牌号码} = ?").arg(schema::kCars),
        {plate});
    if (!known.hasValue()) return known.failure();
    if (known.value().toInt() == 0) return Failure{kUnknownCarMessage.arg(plate)};
    const QDateTime now = QDateTime::currentDateTime();
    const Result<> inserted = m_db.ExeSql(
        QStringLiteral("insert into {%1} ({车牌ID}, {%2}, {%3}, {%4}, {%5}, {经办人}, {登记时间}) "
                       "values (?, ?, ?, ?, ?, ?, ?)")
            .arg(schema::kServices, schema::kServiceDate, schema::kServiceOdometer,
                 schema::kServiceItems, schema::kServiceCost),
        {plate, r.date.toString(Qt::ISODate), r.odometerKm, r.items.trimmed(), r.cost.toNumber(),
         actor.name,
         QDateTime(now.date(),
                   QTime(now.time().hour(), now.time().minute(), now.time().second()))});
    if (!inserted) return inserted;
    if (const Result<> logged =
            AuditLog::recordInsert(m_db, actor, kRecordAction, schema::kServices, id);
        !logged)
        return logged;
    return tx.commit();
}

Result<std::optional<qint64>> CarServices::currentOdometer(const QString& plate) {
    // Each part finds its reading through an index on the car, whatever the contracts' count.
    const Result<Recordset> rs = m_db.OpenRecordset(
        QStringLiteral("select (select max({还车里程}) from {%1} where {车牌ID} = ?), "
                       "(select max({出车里程}) from {%1} where {车牌ID} = ? and {合同状态} = ?), "
                       "(select max({%3}) from {%2} where {车牌ID} = ?)")
            .arg(schema::kContracts, schema::kServices, schema::kServiceOdometer),
        {plate, plate, schema::kContractOpen, plate});
    if (!rs) return rs.failure();
    std::optional<qint64> highest;
    for (int c = 0; c < rs->fieldCount() && !rs->isEmpty(); ++c) {
        const std::optional<qint64> v = intOf(rs->value(0, c));
        if (v && (!highest || *v > *highest)) highest = v;
    }
    return highest;
}

Result<ServiceDue> CarServices::due(const QString& plate) {
    const Result<Recordset> car = m_db.OpenRecordset(
        QStringLiteral("select {%2}, {%3} from {%1} where {车牌号码} = ?")
            .arg(schema::kCars, schema::kServiceIntervalKm, schema::kServiceIntervalMonths),
        {plate});
    if (!car) return car.failure();
    ServiceDue due;
    if (car->isEmpty()) return due;
    const std::optional<qint64> km = intOf(car->value(0, 0));
    const std::optional<qint64> months = intOf(car->value(0, 1));
    if (!km && !months) return due;
    const Result<Recordset> last = m_db.OpenRecordset(
        QStringLiteral("select {%2}, {%3} from {%1} where {车牌ID} = ? "
                       "order by {%2} desc, {ID} desc")
            .arg(schema::kServices, schema::kServiceDate, schema::kServiceOdometer),
        {plate});
    if (!last) return last.failure();
    const Result<std::optional<qint64>> odometer = currentOdometer(plate);
    if (!odometer) return odometer.failure();
    due.odometerKm = *odometer;
    const bool serviced = !last->isEmpty();
    if (km) due.dueAtKm = (serviced ? intOf(last->value(0, 1)).value_or(0) : 0) + *km;
    if (months && serviced) {
        const QDate day = QDate::fromString(last->value(0, 0).toString(), Qt::ISODate);
        if (day.isValid()) due.dueOn = day.addMonths(int(*months));
    }
    return due;
}
