#include "desk/DeskReminders.h"

#include <QSet>
#include <algorithm>

#include "data/CustomerMatch.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include "master/CarServices.h"
#include "rental/ViolationHold.h"

namespace {

enum StatementIndex { kPapersAt, kServicesAt, kDriversAt, kSecondDriversAt, kBookingsAt };

QString dayText(const QDate& d) {
    return d.toString(Qt::ISODate);
}

std::optional<qint64> intOf(const QVariant& v) {
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return !v.isNull() && ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

int DeskReminders::daysAhead() {
    bool ok = false;
    const int days = settings::ReadSetting(kDaysSetting).trimmed().toInt(&ok);
    return ok && days >= 0 ? days : kDefaultDays;
}

QList<DeskReminders::Statement> DeskReminders::statements(const QDate& today, int days) const {
    const QString until = dayText(today.addDays(days));
    QList<Statement> s(kBookingsAt + 1);
    // Days are yyyy-MM-dd text, so text order is day order on every backend; the cars are a
    // thousand rows at most and are read whole.
    s[kPapersAt] = {QStringLiteral("select {ID}, {车牌号码}, {%2}, {%3}, {%4} from {%1} "
                                   "where ({%2} <> '' and {%2} <= ?) or ({%3} <> '' and {%3} <= ?) "
                                   "or ({%4} <> '' and {%4} <= ?) order by {车牌号码}")
                        .arg(schema::kCars, schema::kCompulsoryInsuranceEnd,
                             schema::kCommercialInsuranceEnd, schema::kInspectionEnd),
                    {until, until, until}};
    // Each reading is found through an index on the car, whatever the count of contracts.
    s[kServicesAt] = {
        QStringLiteral(
            "select v.{ID}, v.{车牌号码}, v.{%2}, v.{%3}, "
            "(select max({还车里程}) from {%4} r where r.{车牌ID} = v.{车牌号码}), "
            "(select max({出车里程}) from {%4} r where r.{车牌ID} = v.{车牌号码} "
            "and r.{合同状态} = ?), "
            "(select max(s.{%6}) from {%5} s where s.{车牌ID} = v.{车牌号码}), "
            "(select max(s.{%7}) from {%5} s where s.{车牌ID} = v.{车牌号码}) "
            "from {%1} v where v.{%2} is not null or v.{%3} is not null order by v.{车牌号码}")
            .arg(schema::kCars, schema::kServiceIntervalKm, schema::kServiceIntervalMonths,
                 schema::kContracts, schema::kServices, schema::kServiceOdometer,
                 schema::kServiceDate),
        {schema::kContractOpen}};
    // From the open contracts and bookings, a car's worth of rows, to the customer by the display
    // text they keep.
    auto joinOn = [&](const QString& column) {
        return customers::match(m_db, QStringLiteral("o.{%1}").arg(column));
    };
    // The bookings are read by their state alone: a shop books a few a day, so even years of
    // them stay a short read.
    const QString licences =
        QStringLiteral(
            "select c.{ID}, c.{客户名称}, c.{身份证号}, c.{%1} from {%2} o "
            "join %3 on %4 where o.{%5} = ? and c.{%1} <> '' and c.{%1} <= ?")
            .arg(schema::kLicenceEnd);
    s[kDriversAt] = {licences.arg(schema::kContracts, customers::source(m_db),
                                  joinOn(QStringLiteral("客户ID")), QStringLiteral("合同状态")),
                     {schema::kContractOpen, until}};
    s[kSecondDriversAt] = {licences.arg(schema::kContracts, customers::source(m_db),
                                        joinOn(schema::kSecondDriver), QStringLiteral("合同状态")),
                           {schema::kContractOpen, until}};
    s[kBookingsAt] = {licences.arg(schema::kBookings, customers::source(m_db),
                                   joinOn(QStringLiteral("客户ID")), QStringLiteral("预订状态")),
                      {schema::kBookingOpen, until}};
    return s;
}

Result<QList<Reminder>> DeskReminders::load(const QDate& today, int days) {
    const QList<Statement> s = statements(today, days);
    QList<Reminder> found;
    auto ended = [&](const QDate& d) { return d < today ? QStringLiteral("已过期") : QString(); };

    const Result<Recordset> papers = m_db.OpenRecordset(s[kPapersAt].sql, s[kPapersAt].values);
    if (!papers) return papers.failure();
    const QDate until = today.addDays(days);
    const QString paperNames[] = {QStringLiteral("交强险到期"), QStringLiteral("商业险到期"),
                                  QStringLiteral("年检到期")};
    for (int r = 0; r < papers->recordCount(); ++r) {
        for (int p = 0; p < 3; ++p) {
            const QDate d =
                QDate::fromString(papers->value(r, 2 + p).toString(), QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid() || d > until) continue;
            found.append({Reminder::Kind::Paper, paperNames[p], papers->value(r, 1).toString(),
                          papers->value(r, 0).toLongLong(), d, ended(d)});
        }
    }

    const Result<Recordset> cars = m_db.OpenRecordset(s[kServicesAt].sql, s[kServicesAt].values);
    if (!cars) return cars.failure();
    for (int r = 0; r < cars->recordCount(); ++r) {
        ServiceDue due;
        const std::optional<qint64> km = intOf(cars->value(r, 2));
        const std::optional<qint64> months = intOf(cars->value(r, 3));
        for (int c = 4; c <= 6; ++c) {
            const std::optional<qint64> reading = intOf(cars->value(r, c));
            if (reading && (!due.odometerKm || *reading > *due.odometerKm))
                due.odometerKm = reading;
        }
        const std::optional<qint64> lastKm = intOf(cars->value(r, 6));
        const QDate lastDay =
            QDate::fromString(cars->value(r, 7).toString(), QStringLiteral("yyyy-MM-dd"));
        if (km) due.dueAtKm = lastKm.value_or(0) + *km;
        if (months && lastDay.isValid()) due.dueOn = lastDay.addMonths(int(*months));
        if (!due.due(today)) continue;
        Reminder reminder{Reminder::Kind::Service,
                          QStringLiteral("保养到期"),
                          cars->value(r, 1).toString(),
                          cars->value(r, 0).toLongLong(),
                          due.byDate(today) ? *due.dueOn : QDate(),
                          QString()};
        if (due.byKm()) {
            reminder.detail = QStringLiteral("已到保养里程 %1 公里(当前 %2 公里)")
                                  .arg(*due.dueAtKm)
                                  .arg(*due.odometerKm);
        }
        found.append(reminder);
    }

    QSet<qint64> customers;
    for (int i = kDriversAt; i <= kBookingsAt; ++i) {
        const Result<Recordset> rs = m_db.OpenRecordset(s[i].sql, s[i].values);
        if (!rs) return rs.failure();
        for (int r = 0; r < rs->recordCount(); ++r) {
            const qint64 id = rs->value(r, 0).toLongLong();
            const QDate d =
                QDate::fromString(rs->value(r, 3).toString(), QStringLiteral("yyyy-MM-dd"));
            if (customers.contains(id) || !d.isValid()) continue;
            customers.insert(id);
            found.append({Reminder::Kind::Licence, QStringLiteral("驾驶证到期"),
                          rs->value(r, 1).toString().trimmed() + QLatin1Char(' ') +
                              rs->value(r, 2).toString().trimmed(),
                          id, d, ended(d)});
        }
    }
    const Result<QList<Hold>> holds = HoldService(m_db).dueBy(today);
    if (!holds) return holds.failure();
    for (const Hold& h : *holds)
        found.append({Reminder::Kind::Hold, QStringLiteral("违章押金到期"),
                      h.contractNo + QLatin1Char(' ') + h.customer, h.contractId, h.due,
                      QStringLiteral("留存 %1 元").arg(h.amount.fixedText())});
    // By day, so ended ones come first; a service due by km alone has no day and leads.
    std::stable_sort(found.begin(), found.end(), [](const Reminder& a, const Reminder& b) {
        const QDate da = a.date.isValid() ? a.date : QDate(1, 1, 1);
        const QDate db = b.date.isValid() ? b.date : QDate(1, 1, 1);
        return da < db;
    });
    return found;
}

ReminderCounts DeskReminders::counts(const QList<Reminder>& reminders) {
    ReminderCounts c;
    for (const Reminder& r : reminders) {
        if (r.kind == Reminder::Kind::Paper) ++c.papers;
        if (r.kind == Reminder::Kind::Service) ++c.services;
        if (r.kind == Reminder::Kind::Licence) ++c.licences;
    }
    return c;
}
