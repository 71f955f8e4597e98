#include "rental/RentalRules.h"

#include "data/Database.h"
#include "data/Schema.h"

Result<std::optional<QString>> RentalRules::customerRefusal(const QString& customer) {
    // The view holds the display text in one form for every dialect.
    const Result<Recordset> rs = m_db.OpenRecordset(
        QStringLiteral("select c.{禁止租车}, c.{禁租原因} from {%1} c join {%2} v "
                       "on v.{ID} = c.{ID} where v.{客户信息} = ?")
            .arg(schema::kCustomers, schema::kCustomerView),
        {customer});
    if (!rs) return rs.failure();
    for (int r = 0; r < rs->recordCount(); ++r) {
        if (rs->text(r, QStringLiteral("禁止租车")).trimmed() != kCustomerBarred) continue;
        const QString reason = rs->text(r, QStringLiteral("禁租原因")).trimmed();
        return std::optional<QString>(
            QStringLiteral("客户 %1 已被禁止租车,原因:%2")
                .arg(customer, reason.isEmpty() ? QStringLiteral("(未填写)") : reason));
    }
    return std::optional<QString>();
}

std::optional<QDate> RentalRules::repairEnd(const QString& stored) {
    const QDate d = QDate::fromString(stored.trimmed(), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

Result<std::optional<RentalRules::Repair>> RentalRules::repairOf(const QString& plate) {
    const Result<Recordset> rs = m_db.OpenRecordset(
        QStringLiteral("select {汽车状态}, {维修结束日期} from {%1} where {车牌号码} = ?")
            .arg(schema::kCars),
        {plate});
    if (!rs) return rs.failure();
    if (rs->isEmpty() || rs->text(0, QStringLiteral("汽车状态")).trimmed() != schema::kCarRepair)
        return std::optional<Repair>();
    return std::optional<Repair>(Repair{repairEnd(rs->text(0, QStringLiteral("维修结束日期")))});
}

Result<std::optional<QString>> RentalRules::repairRefusal(const QString& plate,
                                                          const QDateTime& start,
                                                          const QDateTime& end) {
    const Result<std::optional<Repair>> repair = repairOf(plate);
    if (!repair) return repair.failure();
    if (!*repair || !(*repair)->holds(start)) return std::optional<QString>();
    const QString period = QStringLiteral("%1 至 %2")
                               .arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                    end.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    const std::optional<QDate>& last = (*repair)->lastDay;
    if (!last) {
        return std::optional<QString>(
            QStringLiteral("车辆 %1 正在维修,尚无预计修好日期,租期 %2 不能出租!")
                .arg(plate, period));
    }
    return std::optional<QString>(QStringLiteral("车辆 %1 维修至 %2,与租期 %3 重叠,不能出租!")
                                      .arg(plate, last->toString(Qt::ISODate), period));
}
