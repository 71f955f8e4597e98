#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "util/Result.h"

class Database;

// 车辆排班: every car's contracts, open bookings and repair over a span of days, as bars.
class FleetSchedule {
public:
    struct Bar {
        enum class Kind { Out, Returned, Overdue, Booking, Repair };
        Kind kind = Kind::Out;
        qint64 id = 0;   // the contract's or booking's; 0 for a repair
        QString number;  // 合同编号, or the booking's ID as text
        QString customer;
        QDateTime start;
        QDateTime end;  // the planned return; an overdue contract's runs on to now
    };
    struct Car {
        qint64 id = 0;
        QString plate;
        QString name;
        QString status;
        QList<Bar> bars;  // by start
    };
    struct Filter {
        QString text;    // part of the plate or the name; empty: every car
        QString status;  // 汽车状态; empty: any
    };

    // The cars by plate, each with the bars that meet [from, to). A repair runs from now to the
    // end of its 维修结束日期 (to `to` without one).
    static Result<QList<Car>> load(Database& db, const Filter& filter, const QDateTime& from,
                                   const QDateTime& to, const QDateTime& now);
};
