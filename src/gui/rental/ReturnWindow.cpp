#include "gui/rental/ReturnWindow.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "data/Database.h"
#include "data/Schema.h"
#include "gui/browse/UsrCombo.h"
#include "gui/print/PaperPreview.h"
#include "gui/rental/RentalForm.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/WindowHelpers.h"
#include "rental/RentalService.h"
#include "rental/ReturnPricing.h"
#include "rental/ViolationHold.h"
#include "shell/Session.h"
#include "util/Messages.h"
#include "util/NumberText.h"

using namespace rentalform;

namespace {

QString amountText(const std::optional<Money>& v) {
    return v.value_or(Money()).text();
}

}  // namespace

ReturnWindow::ReturnWindow(QWidget* parent)
    : RentalWindow(screens::kReturn, QStringLiteral("还车"), parent) {
    buildControls();
}

void ReturnWindow::buildControls() {
    // Created in the order the required-field check visits them.
    m_contractNo = newLineEdit(this, "Text2", true);
    m_plate = newPlateLookup(this, "Text3");
    m_customer = newLineEdit(this, "Text4", true);
    m_mode = newLineEdit(this, "Text5", true);
    m_pickUp = newDateTimeEdit(this, "Text6");
    m_plannedReturn = newDateTimeEdit(this, "Text7");
    m_documents = newLineEdit(this, "Text8");
    m_fee = newLineEdit(this, "Text9");
    m_depositCollected = newLineEdit(this, "Text10");
    m_actualReturn = newDateTimeEdit(this, "Text11");
    m_fuel = newLineEdit(this, "Text12");
    m_fine = newLineEdit(this, "Text13");
    m_repair = newLineEdit(this, "Text14");
    m_overtimeHours = newLineEdit(this, "Text15");
    m_other = newLineEdit(this, "Text16");
    m_remark = newLineEdit(this, "Text17");
    m_actualCharge = newLineEdit(this, "Text18");
    m_actualCharge->setReadOnly(true);
    m_odometer = newLineEdit(this, "txtOdometerBack");
    QWidget* fuelBox = newFuelSlider(this, "sldFuelBack", &m_fuelLevel);
    m_damage = newLineEdit(this, "txtDamageBack");
    m_payMethod = newPaymentMethodCombo(this);
    m_payMethod->setProperty(kTagProperty, QStringLiteral("1"));  // the return always asks
    m_hold = new QLabel(this);
    m_hold->setObjectName(QStringLiteral("lblViolationHold"));
    m_handOver = new QLabel(this);
    m_handOver->setObjectName(QStringLiteral("lblHandOver"));
    m_handOver->setTextFormat(Qt::PlainText);  // carries the damage notes as typed
    m_handOver->setWordWrap(true);
    // The contract's own terms are shown, not edited, when the car comes back.
    for (QWidget* w : std::initializer_list<QWidget*>{m_contractNo, m_plate, m_customer, m_mode,
                                                      m_documents, m_fee, m_depositCollected})
        w->setEnabled(false);
    m_explanation = new QPlainTextEdit(this);
    m_explanation->setObjectName(QStringLiteral("Text1"));
    m_explanation->setReadOnly(true);
    m_explanation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* grid = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {{"合同编号(*)", m_contractNo},
                                                     {"车牌ID(*)", m_plate},
                                                     {"客户ID(*)", m_customer},
                                                     {"租赁模式(*)", m_mode},
                                                     {"租车时间(*)", m_pickUp},
                                                     {"还车时间(*)", m_plannedReturn},
                                                     {"证件是否齐全", m_documents},
                                                     {"租车费用", m_fee},
                                                     {"实收押金费用", m_depositCollected},
                                                     {"归还日期", m_actualReturn},
                                                     {"加油费", m_fuel},
                                                     {"罚单", m_fine},
                                                     {"维修费用", m_repair},
                                                     {"超时时间", m_overtimeHours},
                                                     {"其它费用", m_other},
                                                     {"备注", m_remark},
                                                     {"实际租车费用", m_actualCharge},
                                                     {"还车里程(&K)", m_odometer},
                                                     {"还车油量(&F)", fuelBox},
                                                     {"还车车况(&M)", m_damage},
                                                     {"支付方式(*)", m_payMethod}};
    int i = 0;
    for (const auto& [caption, control] : rows) {
        addLabelled(grid, i / 2, i % 2, QString::fromUtf8(caption), control);
        ++i;
    }
    const int next = (i + 1) / 2;
    grid->addWidget(m_handOver, next, 0, 1, 4);
    grid->addWidget(m_explanation, next + 1, 0, 1, 4);
    grid->addWidget(m_hold, next + 2, 0, 1, 4);
    auto* note = new QLabel(caption::kRequiredNote, this);
    note->setObjectName(QStringLiteral("lblNote"));
    grid->addWidget(note, next + 3, 0, 1, 4);

    QPushButton* command1 = newCalculateButton();
    m_cmdSave = newButton(this, "cmdSave", QStringLiteral("确定还车(&S)"));
    m_cmdPrint = newButton(this, "cmdPrint", QStringLiteral("打印结算单"));
    QHBoxLayout* buttons = buttonRow({command1, m_cmdSave, m_cmdPrint, newCloseButton()});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(twips(9600));

    connect(m_cmdSave, &QPushButton::clicked, this, &ReturnWindow::cmdSave_Click);
    connect(m_odometer, &QLineEdit::textChanged, this, &ReturnWindow::showHandOverDifference);
    connect(m_fuelLevel, &QSlider::valueChanged, this, [this] {
        showHandOverDifference();
        suggestFuelCharge();
    });
    // Before the return is confirmed the receipt shows the settlement as now computed.
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] {
        if (isChkValuse())
            printReceipt(this, CurrentDb(), m_contractNo->text().trimmed(), &m_return);
    });
}

QWidget* ReturnWindow::firstInput() const {
    return m_fuel;
}

void ReturnWindow::showContract(const std::optional<RentalContract>& contract) {
    if (!contract) {
        m_cmdSave->setEnabled(false);
        m_cmdPrint->setEnabled(false);
        ClearInputs(this);
        return;
    }
    const RentalContract& c = *contract;
    showTerms(c,
              {m_contractNo, m_plate, m_customer, m_mode, m_pickUp, m_plannedReturn, m_documents,
               m_fee, m_depositCollected},
              amountText({}));
    m_actualReturn->setDateTime(QDateTime::currentDateTime());
    m_return.loadedPickUp = c.pickUp;
    m_fuel->setText(amountText(c.fuel));
    m_fine->setText(amountText(c.fine));
    m_repair->setText(amountText(c.repair));
    m_overtimeHours->setText(numberText(c.overtimeHours.value_or(0.0)));
    m_other->setText(amountText(c.other));
    m_remark->setText(c.remark);
    // Loading is no change of the clerk's: without rent-out readings yet, nothing is suggested
    // and the stored fuel charge stays as it is.
    m_out = HandOver();
    m_fuelLevel->setValue(
        c.back.fuelEighths.value_or(c.out.fuelEighths.value_or(handover::kFullTank)));
    m_out = c.out;
    m_odometer->setText(c.back.odometerKm ? QString::number(*c.back.odometerKm) : QString());
    m_damage->setText(c.back.damage.isEmpty() ? c.out.damage : c.back.damage);
    m_payMethod->setCurrentIndex(0);
    m_hold->clear();
    showHandOverDifference();
}

void ReturnWindow::showHandOverDifference() {
    HandOver back;
    back.odometerKm = countInput(m_odometer->text());
    back.fuelEighths = m_fuelLevel->value();
    QStringList parts;
    parts << QStringLiteral("出车:里程 %1,油量 %2")
                 .arg(m_out.odometerKm ? QStringLiteral("%1 公里").arg(*m_out.odometerKm)
                                       : QStringLiteral("未记录"),
                      m_out.fuelEighths ? fuelText(*m_out.fuelEighths) : QStringLiteral("未记录"));
    if (const auto driven = handover::distanceKm(m_out, back))
        parts << QStringLiteral("行驶 %1 公里").arg(*driven);
    if (const auto used = handover::fuelUsedEighths(m_out, back)) {
        if (*used > 0)
            parts << QStringLiteral("油量少 %1 格").arg(*used);
        else if (*used < 0)
            parts << QStringLiteral("油量多 %1 格").arg(-*used);
        else
            parts << QStringLiteral("油量相同");
    }
    m_handOver->setText(parts.join(QStringLiteral(";")));
}

void ReturnWindow::suggestFuelCharge() {
    HandOver back;
    back.fuelEighths = m_fuelLevel->value();
    const Money charge = handover::suggestedFuelCharge(m_out, back, handover::fuelPricePerEighth());
    if (charge > Money()) m_fuel->setText(charge.text());
}

bool ReturnWindow::isChkValuse() {
    if (!checkEntries()) return false;
    m_explanation->clear();
    Money fee;
    ReturnInput input;
    ReturnCharges& charges = input.charges;
    std::optional<qint64> odometer;
    if (!readOdometer(m_odometer, &odometer)) return false;
    // Also before a receipt is printed; the service checks again against the stored readings.
    const HandOver back{odometer, m_fuelLevel->value(), {}};
    if (const auto wrong = handover::checkReturn(m_out, back)) {
        ShowMsg(wrong->message, msgstyle::kInformation);
        (wrong->reading == handover::Reading::Fuel ? static_cast<QWidget*>(m_fuelLevel)
                                                   : m_odometer)
            ->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!readAmount(m_fee, &fee) || !readAmount(m_fuel, &charges.fuel) ||
        !readAmount(m_fine, &charges.fine) || !readAmount(m_repair, &charges.repair) ||
        !readQuantity(m_overtimeHours, &charges.overtimeHours) ||
        !readAmount(m_other, &charges.other))
        return false;

    input.period.plate = m_plate->text().trimmed();
    input.period.customer = m_customer->text().trimmed();
    input.period.mode = m_mode->text().trimmed();
    input.period.start = m_pickUp->dateTime();
    input.period.end = m_actualReturn->dateTime();
    // Settled against what the customer actually paid at pick-up, as stored then.
    input.depositCollected = Money::parse(m_depositCollected->text()).value_or(Money());
    const ReturnQuote quote = ReturnPricing(CurrentDb()).quote(input);
    if (!quote.lines.isEmpty()) m_explanation->setPlainText(explanationText(quote.lines));
    if (!quote.ok) return showError(quote.failure);
    const Settlement& s = quote.settlement;
    m_actualCharge->setText(s.actualCharge.text());

    m_return.pickUp = input.period.start;
    m_return.plannedReturn = m_plannedReturn->dateTime();
    m_return.actualReturn = input.period.end;
    m_return.fuel = charges.fuel;
    m_return.fine = charges.fine;
    m_return.repair = charges.repair;
    m_return.overtimeHours = charges.overtimeHours;
    m_return.other = charges.other;
    m_return.remark = m_remark->text().trimmed();
    m_return.actualCharge = s.actualCharge;
    m_return.back.odometerKm = odometer;
    m_return.back.fuelEighths = m_fuelLevel->value();
    m_return.back.damage = m_damage->text().trimmed();
    m_return.paymentMethod = m_payMethod->currentText();

    // Of a refund the violation deposit is kept back, as the settings ask.
    const Result<HoldSetting> hold = HoldSetting::read();
    if (!hold) return showError(hold.failure());
    m_return.violationDeposit = hold->amount;
    m_return.holdDays = hold->days;
    const Money kept =
        holdFor(s.kind == Settlement::Kind::Change ? s.amount : Money(), hold->amount);
    m_hold->setText(kept > Money() ? holdLine(kept, holdDueDate(m_return.actualReturn, hold->days))
                                   : QString());
    return true;
}

void ReturnWindow::cmdSave_Click() {
    const std::optional<qint64> id = recordIdOf(this);
    if (!id || !isChkValuse()) return;
    const RentalService::Status status =
        RentalService(CurrentDb()).returnCar(LoginActor(), *id, m_return);
    if (!status) {
        showRefusal(status, m_odometer, m_fuelLevel, nullptr, nullptr);
        return;
    }
    emit contractReturned(*id);
    printReceipt(this, CurrentDb(), m_contractNo->text().trimmed());
    accept();
}
