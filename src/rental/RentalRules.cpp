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
    // Exactly the stored form: Qt's ISO reading would take "2024/06/30" too, which the database
    // refuses.
    const QDate d = QDate::fromString(stored.trimmed(), QStringLiteral("yyyy-MM-dd"));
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

const QStringList& RentalRules::licenceClasses() {
    static const QStringList classes = {
        QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("B1"),
        QStringLiteral("B2"), QStringLiteral("C1"), QStringLiteral("C2")};
    return classes;
}

const QStringList& RentalRules::carClasses() {
    static const QStringList classes = {QStringLiteral("C1"), QStringLiteral("C2")};
    return classes;
}

bool RentalRules::licenceCovers(const QString& licence, const QString& car) {
    const QString held = licence.trimmed().toUpper();
    const QString needed = car.trimmed().isEmpty() ? QStringLiteral("C1") : car.trimmed().toUpper();
    if (held == QLatin1String("C2")) return needed == QLatin1String("C2");
    return licenceClasses().contains(held) && carClasses().contains(needed);
}

namespace {

// A paper's last valid day falls before the rental ends: `until`'s day is past it, or, with no
// planned return, today is.
bool endsBefore(const QDate& lastDay, const QDateTime& until, const QDate& today) {
    return (until.isValid() ? until.date() : today) > lastDay;
}

QString untilText(const QDateTime& until) {
    return until.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

Result<std::optional<QString>> RentalRules::papersRefusal(const QString& plate,
                                                          const QStringList& drivers,
                                                          const QDateTime& until,
                                                          const QDate& today) {
    const Result<Recordset> car = m_db.OpenRecordset(
        QStringLiteral("select {%2}, {%3}, {%4}, {%5} from {%1} where {车牌号码} = ?")
            .arg(schema::kCars, schema::kCompulsoryInsuranceEnd, schema::kCommercialInsuranceEnd,
                 schema::kInspectionEnd, schema::kCarLicenceClass),
        {plate});
    if (!car) return car.failure();
    if (car->isEmpty()) return std::optional<QString>();
    const std::pair<QString, QString> papers[] = {
        {schema::kCompulsoryInsuranceEnd, QStringLiteral("交强险")},
        {schema::kCommercialInsuranceEnd, QStringLiteral("商业险")},
        {schema::kInspectionEnd, QStringLiteral("年检")}};
    for (const auto& [column, paper] : papers) {
        const std::optional<QDate> last = repairEnd(car->text(0, column));
        if (!last || !endsBefore(*last, until, today)) continue;
        if (*last < today || !until.isValid()) {
            return std::optional<QString>(QStringLiteral("车辆 %1 的%2已于 %3 到期!")
                                              .arg(plate, paper, last->toString(Qt::ISODate)));
        }
        return std::optional<QString>(
            QStringLiteral("车辆 %1 的%2于 %3 到期,早于计划还车时间 %4!")
                .arg(plate, paper, last->toString(Qt::ISODate), untilText(until)));
    }
    const QString carClass = car->text(0, schema::kCarLicenceClass).trimmed();

    for (const QString& driver : drivers) {
        if (driver.trimmed().isEmpty()) continue;
        const Result<Recordset> licence =
            m_db.OpenRecordset(QStringLiteral("select c.{%3}, c.{%4} from {%1} c join {%2} v "
                                              "on v.{ID} = c.{ID} where v.{客户信息} = ?")
                                   .arg(schema::kCustomers, schema::kCustomerView,
                                        schema::kLicenceClass, schema::kLicenceEnd),
                               {driver});
        if (!licence) return licence.failure();
        if (licence->isEmpty()) continue;
        if (const std::optional<QDate> last = repairEnd(licence->text(0, schema::kLicenceEnd));
            last && endsBefore(*last, until, today)) {
            if (*last < today || !until.isValid()) {
                return std::optional<QString>(QStringLiteral("驾驶人 %1 的驾驶证已于 %2 到期!")
                                                  .arg(driver, last->toString(Qt::ISODate)));
            }
            return std::optional<QString>(
                QStringLiteral("驾驶人 %1 的驾驶证于 %2 到期,早于计划还车时间 %3!")
                    .arg(driver, last->toString(Qt::ISODate), untilText(until)));
        }
        const QString held = licence->text(0, schema::kLicenceClass).trimmed();
        if (!held.isEmpty() && !licenceCovers(held, carClass)) {
            return std::optional<QString>(
                QStringLiteral("驾驶人 %1 的准驾车型 %2 不能驾驶 %3 车型的车辆 %4!")
                    .arg(driver, held,
                         carClass.isEmpty() ? QStringLiteral("C1") : carClass.toUpper(), plate));
        }
    }
    return std::optional<QString>();
}
