#include "booking/FleetSchedule.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

#include "data/Database.h"
#include "data/Schema.h"

namespace {

QDateTime momentOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    return QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString like(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('!'), QStringLiteral("!!"))
        .replace(QLatin1Char('%'), QStringLiteral("!%"))
        .replace(QLatin1Char('_'), QStringLiteral("!_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

Result<QList<FleetSchedule::Car>> FleetSchedule::load(Database& db, const Filter& filter,
                                                      const QDateTime& from, const QDateTime& to,
                                                      const QDateTime& now) {
    QString carSql =
        QStringLiteral(
            "select {ID}, {车牌号码}, {车辆名称}, {汽车状态}, {维修结束日期} from {%1} "
            "where 1 = 1")
            .arg(schema::kCars);
    QVariantList carValues;
    if (!filter.text.isEmpty()) {
        carSql +=
            QStringLiteral(" and ({车牌号码} like ? escape '!' or {车辆名称} like ? escape '!')");
        carValues << like(filter.text) << like(filter.text);
    }
    if (!filter.status.isEmpty()) {
        carSql += QStringLiteral(" and {汽车状态} = ?");
        carValues << filter.status;
    }
    carSql += QStringLiteral(" order by {车牌号码}");

    QList<Car> cars;
    QHash<QString, int> byPlate;
    Result<> read = db.forEachRow(carSql, carValues, [&](const QSqlQuery& row) {
        Car c;
        c.id = row.value(0).toLongLong();
        c.plate = row.value(1).toString().trimmed();
        c.name = row.value(2).toString().trimmed();
        c.status = row.value(3).toString().trimmed();
        const QString repairEnd = row.value(4).toString().trimmed();
        if (c.status == schema::kCarRepair) {
            const QDate last = QDate::fromString(repairEnd, Qt::ISODate);
            Bar repair;
            repair.kind = Bar::Kind::Repair;
            repair.start = now;
            repair.end = last.isValid() ? QDateTime(last.addDays(1), QTime(0, 0)) : to;
            if (repair.end > repair.start && repair.end > from && repair.start < to)
                c.bars << repair;
        }
        byPlate.insert(c.plate, int(cars.size()));
        cars << c;
        return true;
    });
    if (!read) return read.failure();
    if (cars.isEmpty()) return cars;

    // Contracts and bookings that meet the span; an open contract past its planned return is
    // still out, so it meets every span up to now.
    read = db.forEachRow(
        QStringLiteral("select {ID}, {车牌ID}, {合同编号}, {客户ID}, {租车时间}, {还车时间}, "
                       "{合同状态} from {%1} where {租车时间} < ? and ({还车时间} >= ? or "
                       "{合同状态} = ?)")
            .arg(schema::kContracts),
        {to, from, schema::kContractOpen}, [&](const QSqlQuery& row) {
            const auto at = byPlate.constFind(row.value(1).toString().trimmed());
            if (at == byPlate.constEnd()) return true;
            Bar b;
            b.id = row.value(0).toLongLong();
            b.number = row.value(2).toString().trimmed();
            b.customer = row.value(3).toString().trimmed();
            b.start = momentOf(row.value(4));
            b.end = momentOf(row.value(5));
            const bool open = row.value(6).toString().trimmed() == schema::kContractOpen;
            b.kind = !open         ? Bar::Kind::Returned
                     : b.end < now ? Bar::Kind::Overdue
                                   : Bar::Kind::Out;
            if (b.kind == Bar::Kind::Overdue) b.end = now;
            if (b.end <= from) return true;
            cars[*at].bars << b;
            return true;
        });
    if (!read) return read.failure();
    read = db.forEachRow(
        QStringLiteral("select {ID}, {车牌ID}, {客户ID}, {租车时间}, {还车时间} from {%1} "
                       "where {预订状态} = ? and {租车时间} < ? and {还车时间} > ?")
            .arg(schema::kBookings),
        {schema::kBookingOpen, to, from}, [&](const QSqlQuery& row) {
            const auto at = byPlate.constFind(row.value(1).toString().trimmed());
            if (at == byPlate.constEnd()) return true;
            Bar b;
            b.kind = Bar::Kind::Booking;
            b.id = row.value(0).toLongLong();
            b.number = QString::number(b.id);
            b.customer = row.value(2).toString().trimmed();
            b.start = momentOf(row.value(3));
            b.end = momentOf(row.value(4));
            cars[*at].bars << b;
            return true;
        });
    if (!read) return read.failure();
    for (Car& c : cars)
        std::stable_sort(c.bars.begin(), c.bars.end(),
                         [](const Bar& a, const Bar& b) { return a.start < b.start; });
    return cars;
}
