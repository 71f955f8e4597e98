#pragma once

#include "gui/rental/RentalWindow.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QLabel;
class QPushButton;
class QSlider;
class UsrCombo;

// frm还车: takes a car back under the open contract handed over by the list of open contracts
// (record condition set on the window), prices the actual period and settles the deposit.
class ReturnWindow : public RentalWindow {
    Q_OBJECT

public:
    explicit ReturnWindow(QWidget* parent = nullptr);

    // Required fields, amounts, the price of the actual period, overtime, extras and the
    // settlement against the deposit collected. True when all of it could be computed.
    bool isChkValuse() override;

signals:
    // Contract `id` is closed and its car free again.
    void contractReturned(qint64 id);

public slots:
    void cmdSave_Click();

protected:
    void showContract(const std::optional<RentalContract>& contract) override;
    QWidget* firstInput() const override;

private:
    void buildControls();
    // Distance driven and fuel used against the rent-out readings.
    void showHandOverDifference();
    // The fuel charge for the eighths missing, put in the box for the clerk to accept or change.
    void suggestFuelCharge();

    QLineEdit* m_contractNo = nullptr;
    UsrCombo* m_plate = nullptr;
    QLineEdit* m_customer = nullptr;
    QLineEdit* m_mode = nullptr;
    QDateTimeEdit* m_pickUp = nullptr;
    QDateTimeEdit* m_plannedReturn = nullptr;
    QLineEdit* m_documents = nullptr;
    QLineEdit* m_fee = nullptr;
    QLineEdit* m_depositCollected = nullptr;
    QDateTimeEdit* m_actualReturn = nullptr;
    QLineEdit* m_fuel = nullptr;
    QLineEdit* m_fine = nullptr;
    QLineEdit* m_repair = nullptr;
    QLineEdit* m_overtimeHours = nullptr;
    QLineEdit* m_other = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_actualCharge = nullptr;
    QLineEdit* m_odometer = nullptr;
    QSlider* m_fuelLevel = nullptr;
    QLineEdit* m_damage = nullptr;
    QLabel* m_handOver = nullptr;
    QComboBox* m_payMethod = nullptr;
    QLabel* m_hold = nullptr;
    QPlainTextEdit* m_explanation = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdPrint = nullptr;

    // Set by isChkValuse; what cmdSave writes.
    ReturnRecord m_return;
    // The car as it left, from the stored contract.
    HandOver m_out;
};
