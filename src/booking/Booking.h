#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "data/Schema.h"

// A car held for a customer over a planned period, before the contract is written. The period
// is half-open: a booking ending at 10:00 leaves the car free for one starting at 10:00.
struct Booking {
    qint64 id = -1;
    QString plate;     // the car's plate, as contracts name it
    QString customer;  // the customer's display text, as contracts name it
    QString mode;
    QDateTime start;
    QDateTime end;
    QString state;      // kBookingOpen, kBookingDone or kBookingCancelled
    QString createdBy;  // the clerk's login name
    QDateTime createdAt;
};
