#include "gui/rental/ReturnWindow.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
#include "rental/FeeLookup.h"
#include "rental/RentalService.h"
#include "rental/Settlement.h"
#include "util/Messages.h"
#include "util/NumberText.h"

using namespace rentalform;

namespace {

QString amountText(const std::optional<double>& v) {
    return numberText(v.value_or(0.0));
}

}  // namespace

ReturnWindow::ReturnWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(screens::kReturn);
    setWindowTitle(QStringLiteral("还车"));
    buildControls();
}

void ReturnWindow::buildControls() {
    // Created in the order the required-field check visits them.
    m_text2 = newLineEdit(this, "Text2", true);
    m_text3 =
        newLookup(this, "Text3", QStringLiteral("Select {车牌号码} from {%1}").arg(schema::kCars));
    m_text4 = newLineEdit(this, "Text4", true);
    m_text5 = newLineEdit(this, "Text5", true);
    m_text6 = newDateTimeEdit(this, "Text6");
    m_text7 = newDateTimeEdit(this, "Text7");
    m_text8 = newLineEdit(this, "Text8");
    m_text9 = newLineEdit(this, "Text9");
    m_text10 = newLineEdit(this, "Text10");
    m_text11 = newDateTimeEdit(this, "Text11");
    m_text12 = newLineEdit(this, "Text12");
    m_text13 = newLineEdit(this, "Text13");
    m_text14 = newLineEdit(this, "Text14");
    m_text15 = newLineEdit(this, "Text15");
    m_text16 = newLineEdit(this, "Text16");
    m_text17 = newLineEdit(this, "Text17");
    m_text18 = newLineEdit(this, "Text18");
    m_text18->setReadOnly(true);
    // The contract's own terms are shown, not edited, when the car comes back.
    for (QWidget* w : std::initializer_list<QWidget*>{m_text2, m_text3, m_text4, m_text5, m_text8,
                                                      m_text9, m_text10})
        w->setEnabled(false);
    m_text1 = new QPlainTextEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setReadOnly(true);
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* grid = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {
        {"合同编号(*)", m_text2},  {"车牌ID(*)", m_text3},    {"客户ID(*)", m_text4},
        {"租赁模式(*)", m_text5},  {"租车时间(*)", m_text6},  {"还车时间(*)", m_text7},
        {"证件是否齐全", m_text8}, {"租车费用", m_text9},     {"实收押金费用", m_text10},
        {"归还日期", m_text11},    {"加油费", m_text12},      {"罚单", m_text13},
        {"维修费用", m_text14},    {"超时时间", m_text15},    {"其它费用", m_text16},
        {"备注", m_text17},        {"实际租车费用", m_text18}};
    int i = 0;
    for (const auto& [caption, control] : rows) {
        addLabelled(grid, i / 2, i % 2, QString::fromUtf8(caption), control);
        ++i;
    }
    const int next = (i + 1) / 2;
    grid->addWidget(m_text1, next, 0, 1, 4);
    auto* note = new QLabel(caption::kRequiredNote, this);
    note->setObjectName(QStringLiteral("lblNote"));
    grid->addWidget(note, next + 1, 0, 1, 4);

    auto* command1 = newButton(this, "Command1", caption::kTotal);
    m_cmdSave = newButton(this, "cmdSave", QStringLiteral("确定还车(&S)"));
    auto* cmdClose = newButton(this, "cmdClose", caption::kClose);
    m_cmdPrint = newButton(this, "cmdPrint", QStringLiteral("打印结算单"));
    QHBoxLayout* buttons = buttonRow({command1, m_cmdSave, m_cmdPrint, cmdClose});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(twips(9600));

    connect(command1, &QPushButton::clicked, this, &ReturnWindow::Command1_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &ReturnWindow::cmdSave_Click);
    connect(cmdClose, &QPushButton::clicked, this, &ReturnWindow::cmdClose_Click);
    // Before the return is confirmed the receipt shows the settlement as now computed.
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] {
        if (isChkValuse()) printReceipt(this, CurrentDb(), m_text2->text().trimmed(), &m_return);
    });
}

void ReturnWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first time: a message box closing must not reset the return date or the charges.
    if (m_loaded) return;
    m_loaded = true;
    loadRecord();
}

void ReturnWindow::loadRecord() {
    const std::optional<qint64> id = recordIdOf(this);
    if (!id) {
        m_cmdSave->setEnabled(false);
        m_cmdPrint->setEnabled(false);
        ClearInputs(this);
        return;
    }
    RentalService service(CurrentDb());
    RentalContract c;
    const RentalService::Status loaded = service.loadContract(*id, &c);
    if (loaded.outcome == RentalService::Outcome::NotFound) return;
    if (!loaded) {
        showError(loaded.failure);
        return;
    }
    m_text2->setText(c.contractNo);
    m_text3->setText(c.plate);
    m_text4->setText(c.customer);
    m_text5->setText(c.mode);
    if (c.pickUp.isValid()) m_text6->setDateTime(c.pickUp);
    if (c.plannedReturn.isValid()) m_text7->setDateTime(c.plannedReturn);
    m_text8->setText(c.documents);
    m_text9->setText(amountText(c.fee));
    m_text10->setText(amountText(c.depositCollected));
    m_text11->setDateTime(QDateTime::currentDateTime());
    m_text12->setText(amountText(c.fuel));
    m_text13->setText(amountText(c.fine));
    m_text14->setText(amountText(c.repair));
    m_text15->setText(amountText(c.overtimeHours));
    m_text16->setText(amountText(c.other));
    m_text17->setText(c.remark);
}

bool ReturnWindow::isChkValuse() {
    if (!CheckRequired(this)) return false;
    m_text1->clear();
    double amounts[6] = {};
    QLineEdit* const boxes[6] = {m_text9, m_text12, m_text13, m_text14, m_text15, m_text16};
    for (int i = 0; i < 6; ++i) {
        // "1.2.3" has only number characters but is no number; it is refused like "12a".
        const std::optional<double> v = amountOf(boxes[i]);
        if (!IsNumberText(boxes[i]->text()) || !v) {
            ShowMsg(msg::kMustBeNumber, msgstyle::kInformation);
            boxes[i]->setFocus();
            return false;
        }
        amounts[i] = *v;
    }
    ReturnCharges charges;
    charges.fuel = amounts[1];
    charges.fine = amounts[2];
    charges.repair = amounts[3];
    charges.overtimeHours = amounts[4];
    charges.other = amounts[5];

    FeeInput input;
    input.plate = m_text3->text().trimmed();
    input.customer = m_text4->text().trimmed();
    input.mode = m_text5->text().trimmed();
    input.start = m_text6->dateTime();
    input.end = m_text11->dateTime();
    FeeLookup lookup(CurrentDb());
    const FeeResult fee = lookup.price(input);
    if (!fee.ok()) {
        showError(fee.failure);
        return false;
    }
    const Result<double> overtimePrice = lookup.overtimePrice(input.plate);
    if (!overtimePrice) {
        m_text1->setPlainText(explanationText(fee.lines()));
        return showError(overtimePrice);
    }
    // Settled against what the customer actually paid at pick-up, as stored then.
    const double deposit = amountOf(m_text10).value_or(0.0);
    const Settlement s = settleReturn(fee.discountedFee, deposit, *overtimePrice, charges);
    m_text18->setText(numberText(s.actualCharge));
    m_text1->setPlainText(explanationText(fee.lines() + s.lines()));

    m_return.pickUp = input.start;
    m_return.plannedReturn = m_text7->dateTime();
    m_return.actualReturn = input.end;
    m_return.fuel = charges.fuel;
    m_return.fine = charges.fine;
    m_return.repair = charges.repair;
    m_return.overtimeHours = charges.overtimeHours;
    m_return.other = charges.other;
    m_return.remark = m_text17->text().trimmed();
    m_return.actualCharge = s.actualCharge;
    return true;
}

void ReturnWindow::Command1_Click() {
    isChkValuse();
}

void ReturnWindow::cmdSave_Click() {
    const std::optional<qint64> id = recordIdOf(this);
    if (!id || !isChkValuse()) return;
    RentalService service(CurrentDb());
    const RentalService::Status status = service.returnCar(*id, m_return);
    if (!status) {
        showError(status.failure);
        return;
    }
    printReceipt(this, CurrentDb(), m_text2->text().trimmed());
    accept();
}

void ReturnWindow::cmdClose_Click() {
    reject();
}
