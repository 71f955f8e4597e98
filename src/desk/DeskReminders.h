#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include "util/Result.h"

class Database;

// One row of the home screen's "提醒": what is due, whose, and on which day.
struct Reminder {
    enum class Kind { Paper, Service, Licence, Hold };
    Kind kind = Kind::Paper;
    QString what;     // "交强险到期", "保养到期", "驾驶证到期" ...
    QString subject;  // the car's plate, the customer's display text, a hold's contract
    qint64 id = 0;    // the car's or the customer's row, for its editor; a hold's contract
    QDate date;       // the paper's last day, the service's due day; invalid for a km service
    QString detail;   // what the row adds: "已过期", the readings of a service due by km
    bool onCustomer() const { return kind == Kind::Licence; }
};

struct ReminderCounts {
    int papers = 0;
    int services = 0;
    int licences = 0;
};

// What the desk is reminded of, as of `today`: a car's 交强险, 商业险 or 年检 that ends within
// `days` days or has ended; a service that is due (see ServiceDue); the licence of a customer
// with an open contract (as driver or second driver) or an open booking that ends within those
// days or has ended; a violation deposit kept whose due day is today or earlier. A day "within 30
// days" is at most today + 30. Ended ones first, then by day.
class DeskReminders {
    Q_DISABLE_COPY(DeskReminders)

public:
    // The settings key of the days ahead, and the days when it is not set.
    static inline const QString kDaysSetting = QStringLiteral("RemindDays");
    static constexpr int kDefaultDays = 30;
    // The days ahead as the settings file has them; a missing or unreadable value is the default.
    static int daysAhead();

    struct Statement {
        QString sql;
        QVariantList values;
    };

    explicit DeskReminders(Database& db) : m_db(db) {}

    Result<QList<Reminder>> load(const QDate& today, int days);
    static ReminderCounts counts(const QList<Reminder>& reminders);

    // What load() sends, in order: the cars' papers, the cars with a service interval and their
    // readings, the licences of open contracts' drivers, second drivers and open bookings'
    // customers. The benchmark runs the same ones in the engine's shell.
    QList<Statement> statements(const QDate& today, int days) const;

private:
    Database& m_db;
};
