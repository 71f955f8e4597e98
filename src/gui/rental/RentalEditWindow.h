#pragma once

#include <QList>
#include <functional>
#include <optional>

#include "booking/Booking.h"
#include "gui/rental/RentalWindow.h"
#include "rental/RentalService.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class UsrCombo;

// frm租车Edit: renting a car out under a new contract, or correcting or deleting an open one
// handed over by the contract list (record condition set on the window).
class RentalEditWindow : public RentalWindow {
    Q_OBJECT

public:
    explicit RentalEditWindow(QWidget* parent = nullptr);

    // Lookups, required fields, the fee box, the price and the deposit rule.
    bool isChkValuse() override;

    // The new contract fulfils open `booking`: the window opens filled from it, and the booking
    // is done once the contract is stored.
    void takeBooking(const Booking& booking);

signals:
    // A contract was rented out (`id` is new) or corrected.
    void contractStored(qint64 id);

public slots:
    void cmdSave_Click();
    void cmdAddNew_Click();
    void cmdDelData_Click();

protected:
    void showContract(const std::optional<RentalContract>& contract) override;
    QWidget* firstInput() const override;

private:
    void buildControls();
    // A car whose service is due is rented out only when the clerk says so.
    bool rentDespiteServiceDue(const QString& plate);
    void startNewContract();
    RentalContract contractFromScreen() const;
    // Whether a payment method is chosen where money moves; else the clerk is asked for one.
    bool methodChosen(bool moneyMoves);
    QWidget* newBookingHint();
    void showBookingHint();
    void fillFromBooking();
    using BookingWrite = std::function<RentalService::Status(const QList<qint64>& fulfilled)>;
    RentalService::Status askingOverOwnBookings(const BookingWrite& write);

    QLineEdit* m_contractNo = nullptr;
    UsrCombo* m_plate = nullptr;
    UsrCombo* m_customer = nullptr;
    UsrCombo* m_secondDriver = nullptr;
    UsrCombo* m_mode = nullptr;
    QDateTimeEdit* m_pickUp = nullptr;
    QDateTimeEdit* m_plannedReturn = nullptr;
    QComboBox* m_documents = nullptr;
    QLineEdit* m_fee = nullptr;
    QLineEdit* m_deposit = nullptr;
    QComboBox* m_payMethod = nullptr;
    QLineEdit* m_odometer = nullptr;
    QSlider* m_fuelLevel = nullptr;
    QLineEdit* m_damage = nullptr;
    QLabel* m_carDeposit = nullptr;
    QLabel* m_explanation = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdDelData = nullptr;
    QPushButton* m_cmdPrint = nullptr;
    QLabel* m_bookingHint = nullptr;

    // The record as loaded: carries the values this window has no control for.
    RentalContract m_record;
    // Set by isChkValuse: what a save stores.
    Money m_pricedFee;
    Money m_depositToStore;
    // The booking handed over, until the window shows it; then the ones the contract fulfils.
    std::optional<Booking> m_bookingToShow;
    QList<qint64> m_fulfilledBookings;
    std::optional<qint64> m_odometerToStore;
};
