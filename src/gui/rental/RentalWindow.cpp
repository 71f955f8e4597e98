#include "gui/rental/RentalWindow.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

#include "data/Database.h"
#include "gui/browse/UsrCombo.h"
#include "gui/rental/RentalForm.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/WindowHelpers.h"
#include "rental/RentalService.h"
#include "util/Messages.h"
#include "util/NumberText.h"

RentalWindow::RentalWindow(const QString& name, const QString& title, QWidget* parent)
    : QDialog(parent) {
    setObjectName(name);
    setWindowTitle(title);
}

void RentalWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first time: a message box closing shows the window again and must not wipe
    // what the clerk typed.
    if (m_loaded) return;
    m_loaded = true;
    const std::optional<qint64> id = recordIdOf(this);
    if (!id) {
        showContract(std::nullopt);
    } else {
        RentalContract c;
        const RentalService::Status loaded = RentalService(CurrentDb()).loadContract(*id, &c);
        if (loaded) {
            showContract(c);
        } else if (loaded.outcome != RentalService::Outcome::NotFound) {
            // Another desk's delete leaves the window as it was, without a word.
            showError(loaded.failure);
        }
    }
    if (QWidget* first = firstInput()) first->setFocus(Qt::OtherFocusReason);
}

namespace {

void setShownText(QWidget* w, const QString& text) {
    if (auto* l = qobject_cast<LookupInput*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(text);
}

QString amountText(const std::optional<Money>& v, const QString& noAmount) {
    return v ? v->text() : noAmount;
}

}  // namespace

void RentalWindow::showTerms(const RentalContract& c, const TermControls& t,
                             const QString& noAmount) {
    setShownText(t.contractNo, c.contractNo);
    setShownText(t.plate, c.plate);
    setShownText(t.customer, c.customer);
    setShownText(t.mode, c.mode);
    if (c.pickUp.isValid()) t.pickUp->setDateTime(c.pickUp);
    if (c.plannedReturn.isValid()) t.plannedReturn->setDateTime(c.plannedReturn);
    setShownText(t.documents, c.documents);
    t.fee->setText(amountText(c.fee, noAmount));
    t.depositCollected->setText(amountText(c.depositCollected, noAmount));
}

QPushButton* RentalWindow::newCalculateButton() {
    QPushButton* b = rentalform::newButton(this, "Command1", caption::kTotal);
    connect(b, &QPushButton::clicked, this, &RentalWindow::Command1_Click);
    return b;
}

QPushButton* RentalWindow::newCloseButton() {
    QPushButton* b = rentalform::newButton(this, "cmdClose", caption::kClose);
    connect(b, &QPushButton::clicked, this, &RentalWindow::cmdClose_Click);
    return b;
}

void RentalWindow::Command1_Click() {
    isChkValuse();
}

void RentalWindow::cmdClose_Click() {
    reject();
}

bool RentalWindow::checkEntries() {
    return UsrCombo::checkAll(this) && CheckRequired(this);
}

bool RentalWindow::refuseNumber(QLineEdit* box) {
    return rentalform::refuse(box, msg::kMustBeNumber);
}

bool RentalWindow::readAmount(QLineEdit* box, Money* out) {
    // "1.2.3" has only number characters but is no number; it is refused like "12a".
    const std::optional<Money> m = amountInput(box->text());
    if (!IsNumberText(box->text()) || !m) return refuseNumber(box);
    *out = *m;
    return true;
}

bool RentalWindow::readQuantity(QLineEdit* box, double* out) {
    const std::optional<double> n = quantityInput(box->text());
    if (!IsNumberText(box->text()) || !n) return refuseNumber(box);
    *out = *n;
    return true;
}

bool RentalWindow::readOdometer(QLineEdit* box, std::optional<qint64>* out) {
    if (halfWidth(box->text()).trimmed().isEmpty()) {
        out->reset();
        return true;
    }
    const std::optional<qint64> km = countInput(box->text());
    if (!km) return refuseNumber(box);
    *out = *km;
    return true;
}

bool RentalWindow::showRefusal(const RentalService::Status& status, QWidget* odometer,
                               QWidget* fuel, QWidget* customer, QWidget* plate) {
    showError(status.failure);
    QWidget* box = nullptr;
    switch (status.outcome) {
        case RentalService::Outcome::HandOverRefused:
            box = status.reading == handover::Reading::Fuel ? fuel : odometer;
            break;
        case RentalService::Outcome::CustomerBarred:
            box = customer;
            break;
        case RentalService::Outcome::CarInRepair:
            box = plate;
            break;
        default:
            break;
    }
    if (box && box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
    return false;
}
