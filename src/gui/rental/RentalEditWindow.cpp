#include "gui/rental/RentalEditWindow.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "booking/BookingService.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "gui/browse/UsrCombo.h"
#include "gui/print/PaperPreview.h"
#include "gui/rental/RentalForm.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ManagerOnly.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/WindowHelpers.h"
#include "master/CarServices.h"
#include "rental/DepositRule.h"
#include "rental/FeeLookup.h"
#include "rental/Ledger.h"
#include "rental/RentalService.h"
#include "shell/Session.h"
#include "util/Messages.h"

using namespace rentalform;

namespace {

const QString kDepositRaisedMessage =
    QStringLiteral("租车实收押金费用 少于汽车租金+汽车担保押金 默认为 他们的合计费用");
const QString kPapersHint =
    QStringLiteral("交强险、商业险、年检和驾驶证的到期日未填写的,出租时不检查。");

}  // namespace

RentalEditWindow::RentalEditWindow(QWidget* parent)
    : RentalWindow(screens::kRentalEditor, QStringLiteral("汽车租赁信息编辑"), parent) {
    buildControls();
}

void RentalEditWindow::buildControls() {
    // Created in the order the required-field check visits them.
    m_contractNo = newLineEdit(this, "Text2", true);
    m_contractNo->setEnabled(false);
    m_plate = newLookup(
        this, "Text3",
        QStringLiteral("Select {车牌号码} from {%1} where {汽车状态} = ?").arg(schema::kCars),
        {schema::kCarAvailable});
    m_customer = newLookup(
        this, "Text4", QStringLiteral("Select {客户信息} from {%1}").arg(schema::kCustomerView));
    m_mode = newLookup(this, "Text5",
                       QStringLiteral("Select {租赁模式} from {%1}").arg(schema::kRentalModes));
    m_pickUp = newDateTimeEdit(this, "Text6");
    m_plannedReturn = newDateTimeEdit(this, "Text7");
    m_documents = new QComboBox(this);
    m_documents->setObjectName(QStringLiteral("Text8"));
    // The empty first entry makes the required check ask the clerk; "是" is never assumed.
    m_documents->addItems({QString(), QStringLiteral("是"), QStringLiteral("否")});
    m_documents->setProperty(kTagProperty, QStringLiteral("1"));
    m_fee = newLineEdit(this, "Text9");
    m_deposit = newLineEdit(this, "Text1");
    m_payMethod = newPaymentMethodCombo(this);
    m_odometer = newLineEdit(this, "txtOdometerOut");
    QWidget* fuelBox = newFuelSlider(this, "sldFuelOut", &m_fuelLevel);
    m_damage = newLineEdit(this, "txtDamageOut");
    // Another customer who drives the car too; none is fine.
    m_secondDriver = new UsrCombo(this);
    m_secondDriver->setObjectName(QStringLiteral("txtSecondDriver"));
    m_secondDriver->setDataSource(
        QStringLiteral("Select {客户信息} from {%1}").arg(schema::kCustomerView));

    auto* grid = new QGridLayout;
    addLabelled(grid, 0, 0, QStringLiteral("合同编号(*)"), m_contractNo);
    addLabelled(grid, 0, 1, QStringLiteral("车牌ID(*)"), m_plate);
    addLabelled(grid, 1, 0, QStringLiteral("客户ID(*)"), m_customer);
    addLabelled(grid, 1, 1, QStringLiteral("租赁模式(*)"), m_mode);
    addLabelled(grid, 2, 0, QStringLiteral("租车时间(*)"), m_pickUp);
    addLabelled(grid, 2, 1, QStringLiteral("还车时间(*)"), m_plannedReturn);
    addLabelled(grid, 3, 0, QStringLiteral("证件是否齐全"), m_documents);
    addLabelled(grid, 3, 1, QStringLiteral("租车费用计"), m_fee);
    addLabelled(grid, 4, 0, QStringLiteral("实收押金费用"), m_deposit);
    addLabelled(grid, 4, 1, QStringLiteral("支付方式(*)"), m_payMethod);
    addLabelled(grid, 5, 0, QStringLiteral("出车里程(&K)"), m_odometer);
    addLabelled(grid, 5, 1, QStringLiteral("出车油量(&F)"), fuelBox);
    auto* damageLabel = new QLabel(QStringLiteral("出车车况(&M)"), this);
    damageLabel->setObjectName(QStringLiteral("lbltxtDamageOut"));
    damageLabel->setBuddy(m_damage);
    grid->addWidget(damageLabel, 6, 0);
    grid->addWidget(m_damage, 6, 1, 1, 3);
    addLabelled(grid, 7, 0, QStringLiteral("第二驾驶人(&2)"), m_secondDriver);
    auto* papersHint = new QLabel(kPapersHint, this);
    papersHint->setObjectName(QStringLiteral("lblPapersHint"));
    papersHint->setWordWrap(true);

    m_carDeposit = new QLabel(this);
    m_carDeposit->setObjectName(QStringLiteral("Label10"));
    m_carDeposit->setTextFormat(Qt::PlainText);
    grid->addWidget(m_carDeposit, 3, 2, 1, 2);
    m_explanation = new QLabel(this);
    m_explanation->setObjectName(QStringLiteral("Label1"));
    m_explanation->setTextFormat(Qt::PlainText);  // modes and names come from the database
    m_explanation->setWordWrap(true);
    grid->addWidget(m_explanation, 8, 0, 1, 4);
    grid->addWidget(papersHint, 9, 0, 1, 4);
    auto* note = new QLabel(caption::kRequiredNote, this);
    note->setObjectName(QStringLiteral("lblNote"));
    grid->addWidget(note, 10, 0, 1, 4);

    QPushButton* command1 = newCalculateButton();
    m_cmdSave = newButton(this, "cmdSave", caption::kSave);
    auto* cmdAddNew = newButton(this, "cmdAddNew", caption::kAdd);
    m_cmdDelData = newButton(this, "cmdDelData", caption::kDelete);
    manageronly::mark(m_cmdDelData);
    // A clerk corrects an open contract; a returned one is the manager's.
    manageronly::mark(m_cmdSave);
    manageronly::setManagersOnly(m_cmdSave, false);
    QPushButton* cmdClose = newCloseButton();
    m_cmdPrint = newButton(this, "cmdPrint", QStringLiteral("打印合同(&P)"));
    m_cmdPrint->setEnabled(false);
    QHBoxLayout* buttons =
        buttonRow({command1, m_cmdSave, cmdAddNew, m_cmdDelData, m_cmdPrint, cmdClose});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(newBookingHint());
    layout->addLayout(buttons);
    setMinimumWidth(twips(9600));

    connect(m_cmdSave, &QPushButton::clicked, this, &RentalEditWindow::cmdSave_Click);
    connect(cmdAddNew, &QPushButton::clicked, this, &RentalEditWindow::cmdAddNew_Click);
    connect(m_cmdDelData, &QPushButton::clicked, this, &RentalEditWindow::cmdDelData_Click);
    // The stored contract, priced as stored: edits not yet saved are not the customer's terms.
    connect(m_cmdPrint, &QPushButton::clicked, this,
            [this] { printContract(this, CurrentDb(), m_record.contractNo); });
}

QWidget* RentalEditWindow::firstInput() const {
    return m_plate;
}

void RentalEditWindow::showContract(const std::optional<RentalContract>& contract) {
    if (!contract) {
        manageronly::setEnabled(m_cmdSave, false);
        manageronly::setManagersOnly(m_cmdSave, false);
        manageronly::setEnabled(m_cmdDelData, false);
        startNewContract();
        fillFromBooking();
        return;
    }
    const RentalContract& c = *contract;
    m_record = c;
    manageronly::setManagersOnly(m_cmdSave, c.status != schema::kContractOpen);
    m_cmdPrint->setEnabled(true);
    // The contract's own car is out, so a list of free cars alone would refuse it on leaving.
    m_plate->setDataSource(
        QStringLiteral("Select {车牌号码} from {%1} where {汽车状态} = ? or {车牌号码} = ?")
            .arg(schema::kCars),
        {schema::kCarAvailable, c.plate});
    m_plate->DataShow();
    showTerms(c,
              {m_contractNo, m_plate, m_customer, m_mode, m_pickUp, m_plannedReturn, m_documents,
               m_fee, m_deposit},
              QString());
    m_odometer->setText(c.out.odometerKm ? QString::number(*c.out.odometerKm) : QString());
    m_fuelLevel->setValue(c.out.fuelEighths.value_or(handover::kFullTank));
    m_damage->setText(c.out.damage);
    m_secondDriver->setText(c.secondDriver);
    m_payMethod->setCurrentIndex(0);
}

void RentalEditWindow::startNewContract() {
    ClearInputs(this);
    m_documents->setCurrentIndex(0);
    m_payMethod->setCurrentIndex(0);
    m_fuelLevel->setValue(handover::kFullTank);
    // The previous contract's explanation must not stand beside empty inputs.
    m_carDeposit->clear();
    m_explanation->clear();
    m_contractNo->setText(NewSerialNo());
}

bool RentalEditWindow::isChkValuse() {
    if (!checkEntries()) return false;
    Money typedFee;
    if (!readAmount(m_fee, &typedFee) || !readOdometer(m_odometer, &m_odometerToStore))
        return false;
    // A typed deposit below zero or beyond whole cents is refused; text that is no number counts
    // as 0 below.
    const std::optional<Money> typedDeposit = amountInput(m_deposit->text());
    if (!typedDeposit && Money::parse(m_deposit->text())) return refuseNumber(m_deposit);

    FeeInput input;
    input.plate = m_plate->text().trimmed();
    input.customer = m_customer->text();
    input.mode = m_mode->text().trimmed();
    input.start = m_pickUp->dateTime();
    input.end = m_plannedReturn->dateTime();
    const FeeResult fee = FeeLookup(CurrentDb()).price(input);
    if (!fee.ok()) {
        showError(fee.failure);
        return false;
    }
    m_carDeposit->setText(QStringLiteral("该车 押金 :") + fee.carDeposit.text());
    m_explanation->setText(fee.lines().join(QString()));
    m_fee->setText(fee.discountedFee.text());

    const DepositDecision deposit = depositToCollect(typedDeposit, fee.coverAmount);
    if (deposit.raised) {
        ShowMsg(kDepositRaisedMessage, msgstyle::kInformation);
        m_deposit->setText(deposit.deposit.text());
    }
    m_depositToStore = deposit.deposit;
    m_pricedFee = fee.discountedFee;
    return true;
}

RentalContract RentalEditWindow::contractFromScreen() const {
    RentalContract c = m_record;
    c.contractNo = m_contractNo->text().trimmed();
    c.plate = m_plate->text().trimmed();
    c.customer = m_customer->text();
    c.secondDriver = m_secondDriver->text();
    c.mode = m_mode->text().trimmed();
    c.pickUp = m_pickUp->dateTime();
    c.plannedReturn = m_plannedReturn->dateTime();
    c.documents = m_documents->currentText().trimmed();
    c.fee = m_pricedFee;
    c.depositCollected = m_depositToStore;
    c.paymentMethod = m_payMethod->currentText();
    c.out.odometerKm = m_odometerToStore;
    c.out.fuelEighths = m_fuelLevel->value();
    c.out.damage = m_damage->text().trimmed();
    return c;
}

bool RentalEditWindow::methodChosen(bool moneyMoves) {
    if (!moneyMoves || !m_payMethod->currentText().isEmpty()) return true;
    ShowMsg(ledger::kNoMethodMessage, msgstyle::kInformation);
    m_payMethod->setFocus(Qt::OtherFocusReason);
    return false;
}

bool RentalEditWindow::rentDespiteServiceDue(const QString& plate) {
    const Result<ServiceDue> due = CarServices(CurrentDb()).due(plate);
    if (!due) return showError(due);
    if (!due->due(QDate::currentDate())) return true;
    return ShowMsg(CarServices::kDueQuestion, msgstyle::kQuestion) == msgstyle::kYes;
}

void RentalEditWindow::cmdAddNew_Click() {
    if (!isChkValuse() || !methodChosen(true) || !rentDespiteServiceDue(m_plate->text().trimmed()))
        return;
    RentalContract c = contractFromScreen();
    c.contractNo = NewSerialNo();
    c.status = schema::kContractOpen;
    qint64 id = -1;
    const RentalService::Status status = askingOverOwnBookings([&](const QList<qint64>& fulfilled) {
        return RentalService(CurrentDb()).rentOut(LoginActor(), c, &id, fulfilled);
    });
    if (!status) {
        if (status.outcome != RentalService::Outcome::OwnBooking)
            showRefusal(status, m_odometer, m_fuelLevel, m_customer, m_plate);
        if (status.outcome == RentalService::Outcome::CarTaken)
            m_plate->DataShow();  // offer only the cars that are still free
        return;
    }
    emit contractStored(id);
    printContract(this, CurrentDb(), c.contractNo, m_explanation->text());
    if (ShowMsg(msg::kAddedAskContinue, msgstyle::kQuestion) == msgstyle::kYes) {
        startNewContract();
        m_plate->DataShow();
        firstInput()->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

void RentalEditWindow::cmdSave_Click() {
    const std::optional<qint64> id = recordIdOf(this);
    if (!id || !isChkValuse() ||
        !methodChosen(m_depositToStore != m_record.depositCollected.value_or(Money())))
        return;
    const RentalContract c = contractFromScreen();
    const RentalService::Status status = askingOverOwnBookings([&](const QList<qint64>& fulfilled) {
        return RentalService(CurrentDb()).saveContract(LoginActor(), *id, c, fulfilled);
    });
    if (!status) {
        if (status.outcome != RentalService::Outcome::OwnBooking)
            showRefusal(status, m_odometer, m_fuelLevel, m_customer, m_plate);
        if (status.outcome == RentalService::Outcome::CarTaken) m_plate->DataShow();
        return;
    }
    emit contractStored(*id);
    // The customer signed the paper of the rent-out; a correction is printed when asked for.
    if (ShowMsg(msg::kAskPrint, msgstyle::kQuestion) == msgstyle::kYes)
        printContract(this, CurrentDb(), m_contractNo->text().trimmed(), m_explanation->text());
    accept();
}

void RentalEditWindow::cmdDelData_Click() {
    if (ShowMsg(msg::kAskDelete, msgstyle::kQuestion | msgstyle::kDefaultNo) != msgstyle::kYes)
        return;
    const std::optional<qint64> id = recordIdOf(this);
    if (!id) {
        ShowMsg(msg::kAddModeCannotDelete, msgstyle::kInformation);
        return;
    }
    const RentalService::Status status =
        RentalService(CurrentDb()).deleteContract(LoginActor(), *id);
    if (!status) {
        showError(status.failure);
        return;
    }
    accept();
}

void RentalEditWindow::takeBooking(const Booking& booking) {
    m_bookingToShow = booking;
}

void RentalEditWindow::fillFromBooking() {
    if (!m_bookingToShow) return;
    const Booking b = *m_bookingToShow;
    m_bookingToShow.reset();
    m_plate->setText(b.plate);
    m_customer->setText(b.customer);
    m_mode->setText(b.mode);
    m_pickUp->setDateTime(b.start);
    m_plannedReturn->setDateTime(b.end);
    m_fulfilledBookings = {b.id};
    showBookingHint();
}

QWidget* RentalEditWindow::newBookingHint() {
    m_bookingHint = new QLabel(this);
    m_bookingHint->setObjectName(QStringLiteral("lblBooked"));
    m_bookingHint->setTextFormat(Qt::PlainText);
    m_bookingHint->setWordWrap(true);
    connect(m_plate, &UsrCombo::Change, this, &RentalEditWindow::showBookingHint);
    connect(m_pickUp, &QDateTimeEdit::dateTimeChanged, this, &RentalEditWindow::showBookingHint);
    return m_bookingHint;
}

// Tells the clerk before the save does: a booked car must be back before its booking starts.
void RentalEditWindow::showBookingHint() {
    const QString plate = m_plate->text().trimmed();
    if (plate.isEmpty()) {
        m_bookingHint->clear();
        return;
    }
    const Result<QString> hint =
        BookingService(CurrentDb()).freeUntilText(plate, m_pickUp->dateTime());
    // Only a hint: the save checks again, so a failure here is shown in its place.
    m_bookingHint->setText(hint ? *hint : hint.failure().text);
}

// The customer's own booking of the car is fulfilled by the contract once the clerk says so.
RentalService::Status RentalEditWindow::askingOverOwnBookings(const BookingWrite& write) {
    QList<qint64> fulfilled = m_fulfilledBookings;
    for (;;) {
        const RentalService::Status status = write(fulfilled);
        if (status.outcome != RentalService::Outcome::OwnBooking) {
            if (status) m_fulfilledBookings.clear();
            return status;
        }
        if (ShowMsg(status.failure.text, msgstyle::kQuestion) != msgstyle::kYes) return status;
        fulfilled << status.booking;
    }
}
