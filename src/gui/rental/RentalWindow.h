#pragma once

#include <QDialog>
#include <optional>

#include "rental/Money.h"
#include "rental/RentalContract.h"
#include "rental/RentalService.h"

class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// What the rental editor and the return window share: the contract handed over by a list is
// loaded when the window is first shown, "合计费用" runs the check and "关闭(&C)" closes, and
// every save path checks the lookups, the required fields and the amounts itself.
class RentalWindow : public QDialog {
    Q_OBJECT

public:
    // The inputs, the price and what follows from it; true when the screen can be stored.
    // Shows the first problem otherwise.
    virtual bool isChkValuse() = 0;

public slots:
    void Command1_Click();
    void cmdClose_Click();

protected:
    RentalWindow(const QString& name, const QString& title, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    // Fills the window: from `contract`, or for a new one when nothing was handed over.
    virtual void showContract(const std::optional<RentalContract>& contract) = 0;
    // Where the clerk starts typing once the window is filled.
    virtual QWidget* firstInput() const = 0;

    // The controls that show a contract's terms in both windows (text boxes, drop-downs or
    // lookup combos).
    struct TermControls {
        QWidget* contractNo;
        QWidget* plate;
        QWidget* customer;
        QWidget* mode;
        QDateTimeEdit* pickUp;
        QDateTimeEdit* plannedReturn;
        QWidget* documents;
        QLineEdit* fee;
        QLineEdit* depositCollected;
    };
    // An amount the contract does not hold shows as `noAmount`.
    static void showTerms(const RentalContract& contract, const TermControls& controls,
                          const QString& noAmount);

    // "合计费用" and "关闭(&C)", connected.
    QPushButton* newCalculateButton();
    QPushButton* newCloseButton();

    // The lookup combos' check, then the required fields.
    bool checkEntries();
    // An amount box read as money: false after "必须填写数字!" with the focus on the box when it
    // holds a wrong character, no number or a negative amount. Empty is 0.
    bool readAmount(QLineEdit* box, Money* out);
    bool readQuantity(QLineEdit* box, double* out);
    // An odometer box: empty is no reading; anything but whole kilometres is refused like an
    // amount.
    bool readOdometer(QLineEdit* box, std::optional<qint64>* out);
    // The service's refusal shown, the focus on the box it is about (any may be null); false.
    bool showRefusal(const RentalService::Status& status, QWidget* odometer, QWidget* fuel,
                     QWidget* customer, QWidget* plate);
    // "必须填写数字!", the focus on `box`; false.
    bool refuseNumber(QLineEdit* box);

private:
    bool m_loaded = false;
};
