#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "audit/Actor.h"
#include "rental/RentalContract.h"
#include "util/Messages.h"
#include "util/Result.h"

class Database;
class Recordset;

// The writes of renting out and taking back, each one transaction on the given connection. Several
// desks may work on the same car or contract at once: whoever comes second gets an outcome with
// a message of its own (CarTaken, AlreadyReturned, ...), never a raw database error.
class RentalService {
    Q_DISABLE_COPY(RentalService)

public:
    enum class Outcome {
        Done,
        CarTaken,         // the car is not "正常" (any more): another desk rented it first
        OpenContract,     // the car is "正常" but a contract of its own is still "出租"
        AlreadyReturned,  // the contract is no longer "出租"
        NotFound,         // there is no contract with that ID (another desk deleted it)
        Changed,          // another desk changed the contract's car or status meanwhile
        HandOverRefused,  // a reading of the car's condition may not be stored (see reading)
        CustomerBarred,   // the customer is marked "禁止租车"; the message gives the reason
        CarInRepair,      // the car is under repair over the period; the message names it
        PapersRefused,    // a paper of the car or a driver's licence does not hold; named
        Busy,             // the database stayed locked by other desks; nothing was written
        DatabaseError,    // any other failure, with the driver's text
        Booked,           // another customer's open booking overlaps the rental's period
        OwnBooking,       // the customer's own open booking overlaps it: ask, then fulfil it
        BookingClosed,    // a booking to fulfil was done or cancelled meanwhile
        NotPermitted,     // the actor may not (a clerk deleting, or correcting a returned one)
        PriceChanged,     // priced again from the stored tariffs, the write's figures differ
        NoPaymentMethod,  // money moves and no payment method was chosen
    };

    // How a write ended and, for any ending but Done, the clerk's message: the outcome's own, or
    // the driver's text for DatabaseError.
    struct Status {
        Outcome outcome = Outcome::Done;
        Failure failure;
        qint64 booking = -1;  // the booking a booking outcome names
        std::optional<handover::Reading> reading =
            std::nullopt;  // HandOverRefused: the box to correct
        explicit operator bool() const { return outcome == Outcome::Done; }
    };

    static inline const QString kCarTakenMessage =
        QStringLiteral("该车辆已被其他柜台租出,请重新选择车辆!");
    static inline const QString kOpenContractMessage =
        QStringLiteral("该车辆还有未归还的租赁合同,不能出租!");
    static inline const QString kAlreadyReturnedMessage =
        QStringLiteral("该合同已经归还,不能重复操作!");
    static inline const QString kNotFoundMessage =
        QStringLiteral("该合同已不存在,可能已被其他柜台删除!");
    static inline const QString kChangedMessage =
        QStringLiteral("该合同已被其他柜台修改,请关闭后重新打开!");
    // Booking ID, plate, start, end.
    static inline const QString kBookedMessage =
        QStringLiteral("该时段与预订 %1 冲突:车辆 %2 自 %3 至 %4 已被其他客户预订,不能出租!");
    static inline const QString kReturnBeforeMessage = QStringLiteral("请在 %1 之前还车。");
    static inline const QString kOwnBookingQuestion = QStringLiteral(
        "该客户已预订车辆 %2(预订 %1,%3 至 %4)。是否按此预订出租?出租后该预订即为完成。");
    static inline const QString kPriceChangedMessage = QStringLiteral(
        "租金、押金或折扣已被其他柜台修改,费用与窗口显示的不同,未保存!"
        "请点击“合计费用”重新计算后再保存。");
    static inline const QString kBookingClosedMessage =
        QStringLiteral("预订 %1 已被其他柜台完成或取消,合同未保存!");

    explicit RentalService(Database& db) : m_db(db) {}

    // Reads contract `id`. NotFound when there is no such row.
    Status loadContract(qint64 id, RentalContract* out);

    // Marks the car "使用中", provided it is not under repair over the period (CarInRepair), the
    // customer is not barred (CustomerBarred), the car's papers and the drivers' licences hold
    // through the planned return (PapersRefused, see RentalRules::papersRefusal) and the
    // readings may be stored (HandOverRefused);
    // then, provided it is still "正常" and holds no open contract, and stores
    // the contract as "出租" (contract.status is ignored). *newId receives the new contract's ID.
    // An open booking of the car overlapping the planned period refuses the rental (Booked) when
    // it is another customer's, and stops it (OwnBooking) when it is this customer's, unless it
    // is among `fulfilledBookings`: those are left out of the check and become done with it.
    // Every write is `actor`'s, who is named in its trail row.
    //
    // The rent-out, the correction and the return price the contract again inside their own
    // transaction, from the tariffs, deposit and discount as stored then: when the fee, the
    // deposit rule or the actual charge comes out other than the window showed (another desk
    // changed a tariff meanwhile), nothing is written (PriceChanged). A price that can no longer
    // be made ends the write with the pricing's own message.
    Status rentOut(const Actor& actor, const RentalContract& contract, qint64* newId = nullptr,
                   const QList<qint64>& fulfilledBookings = {});

    // Stores the editor's fields of contract `id` (number, car, customer, mode, times, documents,
    // fee, deposit collected, the rent-out readings); the status and the return fields stay as
    // stored. When an open contract gets another car, the old car becomes "正常" and the new one
    // "使用中", which it must be free for (else CarTaken, nothing stored). An open contract's new
    // terms meet the car's bookings and papers as a rent-out does.
    Status saveContract(const Actor& actor, qint64 id, const RentalContract& contract,
                        const QList<qint64>& fulfilledBookings = {});

    // Deletes contract `id`; the car of an open contract becomes "正常" again.
    Status deleteContract(const Actor& actor, qint64 id);

    // Closes open contract `id` as "归还" with the return's values and frees its car. The
    // deposit collected stays as stored. AlreadyReturned when it is no longer "出租";
    // HandOverRefused for a fuel level outside 0–8 or an odometer below the rent-out reading.
    // The top-up or refund goes into the ledger; of a refund, record.violationDeposit (never
    // more) is kept back as the contract's hold, described in *hold when asked.
    // Priced against the stored car, customer and mode, and the stored pick-up when another desk
    // changed it since record.loadedPickUp: that one is kept, and the return ends Changed when
    // the charge then differs or the record corrects the pick-up as well.
    Status returnCar(const Actor& actor, qint64 id, const ReturnRecord& record,
                     ReturnHold* hold = nullptr);

    // Whether a contract of car `plate` is still "出租".
    Result<bool> hasOpenContract(const QString& plate);

private:
    Result<> lockCar(const QString& plate);
    Status checkBookings(const RentalContract& contract, const QList<qint64>& fulfilled);
    Status fulfilBookings(const Actor& actor, const QList<qint64>& fulfilled);
    Status checkHeldBookings(const Actor& actor, const RentalContract& contract,
                             const QList<qint64>& fulfilled);
    static Status ended(Outcome outcome);
    static Status failed(const Failure& failure);
    static Status refused(Outcome outcome, const QString& message);
    Status checkCustomerAndCar(const RentalContract& contract, bool checkCustomer, bool checkCar);
    Status checkPrice(const RentalContract& contract);
    Status checkReturnPrice(const Recordset& stored, const QDateTime& pickUp,
                            const ReturnRecord& record, Outcome differs);
    Status staleOutcome(qint64 id, const QString& expected);
    Result<> readCarAndStatus(qint64 id, QString* plate, QString* status, bool* found);

    Database& m_db;
};
