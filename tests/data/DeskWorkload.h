#pragma once

// One desk renting cars out and taking them back as fast as it can, for the load and crash tests,
// and the rules a shop's database must keep whatever the desks do.

#include <QHash>
#include <QPair>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include "data/Database.h"
#include "data/Schema.h"
#include "rental/RentalService.h"
#include "support/TestSupport.h"

struct DeskStep {
    enum class Kind { RentOut, Return, Lookup };
    Kind kind = Kind::Lookup;
    RentalService::Outcome outcome = RentalService::Outcome::DatabaseError;
    QString message;     // what the clerk would be shown; empty when done
    QString contractNo;  // a rent-out's contract number
    qint64 id = -1;      // the contract a return closed, or a rent-out created
};

// Picks a car at random; returns its open contract when it has one, else rents it out.
class DeskWorkload {
public:
    DeskWorkload(Database& db, QStringList plates, QString customer, int desk, quint32 seed)
        : m_db(db),
          m_service(db),
          m_plates(std::move(plates)),
          m_customer(std::move(customer)),
          m_desk(desk),
          m_random(seed) {}

    DeskStep step() {
        DeskStep s;
        const QString plate = m_plates.at(int(m_random.bounded(quint32(m_plates.size()))));
        const FirstValue open = m_db.GetFirstValue(
            QStringLiteral("select {ID} from {汽车租赁信息} where {车牌ID} = ? and {合同状态} = ?"),
            {plate, schema::kContractOpen});
        if (open.failed()) {
            s.message = open.failure().text;
            return s;
        }
        const QDateTime pickUp(QDate(2024, 6, 7), QTime(10, 0));
        RentalService::Status status;
        if (open.hasValue()) {
            s.kind = DeskStep::Kind::Return;
            s.id = open.value().toLongLong();
            ReturnRecord r;
            r.paymentMethod = QStringLiteral("现金");
            r.pickUp = pickUp;
            r.plannedReturn = pickUp.addDays(3);
            r.actualReturn = pickUp.addDays(3);
            r.fuel = testsupport::yuan(50);
            r.actualCharge = testsupport::yuan(770);
            r.remark = QStringLiteral("柜台%1").arg(m_desk);
            status = m_service.returnCar(testsupport::kManager, s.id, r);
        } else {
            s.kind = DeskStep::Kind::RentOut;
            RentalContract c;
            s.contractNo = QStringLiteral("D%1-%2").arg(m_desk).arg(++m_serial);
            c.contractNo = s.contractNo;
            c.plate = plate;
            c.customer = m_customer;
            c.mode = schema::kModeDaily;
            c.pickUp = pickUp;
            c.plannedReturn = pickUp.addDays(3);
            c.documents = QStringLiteral("是");
            c.fee = testsupport::yuan(720);
            c.depositCollected = testsupport::yuan(2720);
            c.paymentMethod = QStringLiteral("现金");
            status = m_service.rentOut(testsupport::kManager, c, &s.id);
        }
        s.outcome = status.outcome;
        s.message = status.failure.text;
        return s;
    }

private:
    Database& m_db;
    RentalService m_service;
    QStringList m_plates;
    QString m_customer;
    int m_desk;
    int m_serial = 0;
    QRandomGenerator m_random;
};

// What the desks' results add up to.
struct DeskTally {
    int rentAttempts = 0;
    int rentDone = 0;
    int rentTaken = 0;  // lost the race: "taken by another desk"
    int returnAttempts = 0;
    int returnDone = 0;
    int returnLost = 0;  // another desk returned it first
    int lookupsFailed = 0;
    QStringList otherOutcomes;  // anything else, with the clerk's message
    QSet<QString> rentedOut;    // contract numbers of successful rent-outs
    QSet<qint64> returned;      // contracts closed by a successful return

    void add(const DeskStep& s) {
        const bool done = s.outcome == RentalService::Outcome::Done;
        switch (s.kind) {
            case DeskStep::Kind::Lookup:
                ++lookupsFailed;
                otherOutcomes << s.message;
                return;
            case DeskStep::Kind::RentOut:
                ++rentAttempts;
                if (done) {
                    ++rentDone;
                    rentedOut.insert(s.contractNo);
                } else if (s.outcome == RentalService::Outcome::CarTaken &&
                           s.message == RentalService::kCarTakenMessage) {
                    ++rentTaken;
                } else {
                    otherOutcomes << s.message;
                }
                return;
            case DeskStep::Kind::Return:
                ++returnAttempts;
                if (done) {
                    ++returnDone;
                    returned.insert(s.id);
                } else if (s.outcome == RentalService::Outcome::AlreadyReturned &&
                           s.message == RentalService::kAlreadyReturnedMessage) {
                    ++returnLost;
                } else {
                    otherOutcomes << s.message;
                }
                return;
        }
    }

    void add(const DeskTally& t) {
        rentAttempts += t.rentAttempts;
        rentDone += t.rentDone;
        rentTaken += t.rentTaken;
        returnAttempts += t.returnAttempts;
        returnDone += t.returnDone;
        returnLost += t.returnLost;
        lookupsFailed += t.lookupsFailed;
        otherOutcomes += t.otherOutcomes;
        rentedOut += t.rentedOut;
        returned += t.returned;
    }

    int attempts() const { return rentAttempts + returnAttempts; }
    int successes() const { return rentDone + returnDone; }
};

// The trail is written in the write's own transaction, so each stored rent-out has its row, each
// return its row, and no row outlives a write that was rolled back or cut short.
inline QStringList trailInconsistencies(Database& db, const Recordset& contracts) {
    const auto logged = db.OpenRecordset(
        QStringLiteral("select {记录ID}, {操作}, count(*) from {操作日志} where {数据表} = ? "
                       "group by {记录ID}, {操作}"),
        {schema::kContracts});
    if (!logged) return {QStringLiteral("cannot read the trail: ") + logged.failure().text};
    QHash<QPair<qint64, QString>, int> rows;
    for (int i = 0; i < logged->recordCount(); ++i)
        rows.insert({logged->value(i, 0).toLongLong(), logged->value(i, 1).toString()},
                    logged->value(i, 2).toInt());
    QStringList problems;
    const QString rentOut = QStringLiteral("租车"), giveBack = QStringLiteral("还车");
    for (int i = 0; i < contracts.recordCount(); ++i) {
        const qint64 id = contracts.value(i, 0).toLongLong();
        const bool returned = contracts.value(i, 2).toString() == schema::kContractReturned;
        if (const int n = rows.take({id, rentOut}); n != 1)
            problems << QStringLiteral("contract %1 has %2 租车 rows").arg(id).arg(n);
        if (const int n = rows.take({id, giveBack}); n != (returned ? 1 : 0))
            problems << QStringLiteral("contract %1 has %2 还车 rows").arg(id).arg(n);
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        problems << QStringLiteral("%1 row for contract %2, which does not hold it")
                        .arg(it.key().second)
                        .arg(it.key().first);
    return problems;
}

// Every way the database can contradict itself after the desks are done: a car with two open
// contracts, a car "使用中" without exactly one, a car "正常" with one, a successful rent-out or
// return that is not stored as such, a contract without exactly one trail row for its rent-out
// and for its return, or a trail row for a write that is not in the database. Empty when all is
// well.
inline QStringList rentalInconsistencies(Database& db, const DeskTally* tally = nullptr) {
    QStringList problems;
    const auto cars = db.OpenRecordset(
        QStringLiteral("select c.{车牌号码}, c.{汽车状态}, (select count(*) from {汽车租赁信息} r "
                       "where r.{车牌ID} = c.{车牌号码} and r.{合同状态} = ?) from {车辆信息} c"),
        {schema::kContractOpen});
    if (!cars) return {QStringLiteral("cannot read the cars: ") + cars.failure().text};
    for (int i = 0; i < cars->recordCount(); ++i) {
        const QString plate = cars->value(i, 0).toString();
        const QString status = cars->value(i, 1).toString();
        const int open = cars->value(i, 2).toInt();
        if (open > 1) problems << QStringLiteral("%1 has %2 open contracts").arg(plate).arg(open);
        if (status == schema::kCarInUse && open != 1)
            problems << QStringLiteral("%1 is 使用中 with %2 open contracts").arg(plate).arg(open);
        if (status == schema::kCarAvailable && open != 0)
            problems << QStringLiteral("%1 is 正常 with %2 open contracts").arg(plate).arg(open);
    }
    const auto contracts =
        db.OpenRecordset(QStringLiteral("select {ID}, {合同编号}, {合同状态} from {汽车租赁信息}"));
    if (!contracts)
        return problems << QStringLiteral("cannot read the contracts: ") + contracts.failure().text;
    problems += trailInconsistencies(db, *contracts);
    if (!tally) return problems;
    QSet<QString> stored;
    for (int i = 0; i < contracts->recordCount(); ++i) {
        const qint64 id = contracts->value(i, 0).toLongLong();
        stored.insert(contracts->value(i, 1).toString());
        if (tally->returned.contains(id) &&
            contracts->value(i, 2).toString() != schema::kContractReturned)
            problems << QStringLiteral("returned contract %1 is not 归还").arg(id);
    }
    for (const QString& no : tally->rentedOut)
        if (!stored.contains(no)) problems << QStringLiteral("rent-out %1 was not stored").arg(no);
    return problems;
}

inline QStringList platesOf(Database& db) {
    QStringList plates;
    const auto rs =
        db.OpenRecordset(QStringLiteral("select {车牌号码} from {车辆信息} order by {ID}"));
    for (int i = 0; rs && i < rs->recordCount(); ++i) plates << rs->value(i, 0).toString();
    return plates;
}
