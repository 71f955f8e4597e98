#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "audit/Actor.h"
#include "rental/Money.h"
#include "util/Result.h"

class Database;

// One service of a car, as "保养登记" records it (保养记录).
struct ServiceRecord {
    QString plate;
    QDate date;
    qint64 odometerKm = 0;
    QString items;
    Money cost;
};

// When a car's next service is due: after its interval in kilometres from the last service's
// reading (from 0 km while it has none), or in months from the last service's day (not while it
// has none). Nothing of a kind whose interval the car has no value for.
struct ServiceDue {
    std::optional<qint64> odometerKm;  // the car's current reading, if any
    std::optional<qint64> dueAtKm;
    std::optional<QDate> dueOn;
    bool byKm() const { return odometerKm && dueAtKm && *odometerKm >= *dueAtKm; }
    bool byDate(const QDate& today) const { return dueOn && today >= *dueOn; }
    bool due(const QDate& today) const { return byKm() || byDate(today); }
};

// A car's services and readings. The current odometer is the highest reading the program has
// (a hand-over at rent-out or return, or a service): an odometer only counts up, so the highest
// is the latest one taken.
class CarServices {
public:
    explicit CarServices(Database& db) : m_db(db) {}

    static inline const QString kNoCarMessage = QStringLiteral("请选择保养的车辆!");
    static inline const QString kUnknownCarMessage = QStringLiteral("车辆 %1 不存在!");
    static inline const QString kNoDateMessage = QStringLiteral("请填写保养日期!");
    static inline const QString kFutureDateMessage =
        QStringLiteral("保养日期 %1 还没有到,请填写已经做过的保养!");
    static inline const QString kOdometerMessage = QStringLiteral("保养里程必须是不小于 0 的整数!");
    static inline const QString kCostMessage = QStringLiteral("保养费用不能为负数!");
    // The trail's action of a recorded service.
    static inline const QString kRecordAction = QStringLiteral("保养登记");

    // Stores `record` as `actor`'s, with its trail row, in one transaction; the new row's key in
    // *id when asked. A record without a car, a known car or a date, a day after `today`, a
    // negative reading or cost is refused with its message (Failure::Kind::Other).
    Result<> record(const Actor& actor, const ServiceRecord& record, const QDate& today,
                    qint64* id = nullptr);

    Result<std::optional<qint64>> currentOdometer(const QString& plate);
    Result<ServiceDue> due(const QString& plate);

    static inline const QString kDueQuestion = QStringLiteral("该车已到保养里程/日期,仍要出租吗?");

private:
    Database& m_db;
};
