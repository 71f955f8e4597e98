#include "gui/rental/RentalEditWindow.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
#include "util/Messages.h"
#include "util/NumberText.h"

using namespace rentalform;

namespace {

const QString kDepositRaisedMessage =
    QStringLiteral("租车实收押金费用 少于汽车租金+汽车担保押金 默认为 他们的合计费用");

}  // namespace

RentalEditWindow::RentalEditWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(screens::kRentalEditor);
    setWindowTitle(QStringLiteral("汽车租赁信息编辑"));
    buildControls();
}

void RentalEditWindow::buildControls() {
    // Created in the order the required-field check visits them.
    m_text2 = newLineEdit(this, "Text2", true);
    m_text2->setEnabled(false);
    m_text3 = newLookup(
        this, "Text3",
        QStringLiteral("Select {车牌号码} from {%1} where {汽车状态} = ?").arg(schema::kCars),
        {schema::kCarAvailable});
    m_text4 = newLookup(this, "Text4",
                        QStringLiteral("Select {客户信息} from {%1}").arg(schema::kCustomerView));
    m_text5 = newLookup(this, "Text5",
                        QStringLiteral("Select {租赁模式} from {%1}").arg(schema::kRentalModes));
    m_text6 = newDateTimeEdit(this, "Text6");
    m_text7 = newDateTimeEdit(this, "Text7");
    m_text8 = new QComboBox(this);
    m_text8->setObjectName(QStringLiteral("Text8"));
    m_text8->addItems({QStringLiteral("是"), QStringLiteral("否")});
    m_text8->setProperty(kTagProperty, QStringLiteral("1"));
    m_text9 = newLineEdit(this, "Text9");
    m_text1 = newLineEdit(this, "Text1");

    auto* grid = new QGridLayout;
    addLabelled(grid, 0, 0, QStringLiteral("合同编号(*)"), m_text2);
    addLabelled(grid, 0, 1, QStringLiteral("车牌ID(*)"), m_text3);
    addLabelled(grid, 1, 0, QStringLiteral("客户ID(*)"), m_text4);
    addLabelled(grid, 1, 1, QStringLiteral("租赁模式(*)"), m_text5);
    addLabelled(grid, 2, 0, QStringLiteral("租车时间(*)"), m_text6);
    addLabelled(grid, 2, 1, QStringLiteral("还车时间(*)"), m_text7);
    addLabelled(grid, 3, 0, QStringLiteral("证件是否齐全"), m_text8);
    addLabelled(grid, 3, 1, QStringLiteral("租车费用计"), m_text9);
    addLabelled(grid, 4, 0, QStringLiteral("实收押金费用"), m_text1);

    m_label10 = new QLabel(this);
    m_label10->setObjectName(QStringLiteral("Label10"));
    grid->addWidget(m_label10, 4, 2, 1, 2);
    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    grid->addWidget(m_label1, 5, 0, 1, 4);
    auto* note = new QLabel(caption::kRequiredNote, this);
    note->setObjectName(QStringLiteral("lblNote"));
    grid->addWidget(note, 6, 0, 1, 4);

    auto* command1 = newButton(this, "Command1", caption::kTotal);
    m_cmdSave = newButton(this, "cmdSave", caption::kSave);
    m_cmdAddNew = newButton(this, "cmdAddNew", caption::kAdd);
    m_cmdDelData = newButton(this, "cmdDelData", caption::kDelete);
    auto* cmdClose = newButton(this, "cmdClose", caption::kClose);
    m_cmdPrint = newButton(this, "cmdPrint", QStringLiteral("打印合同(&P)"));
    m_cmdPrint->setEnabled(false);
    QHBoxLayout* buttons =
        buttonRow({command1, m_cmdSave, m_cmdAddNew, m_cmdDelData, m_cmdPrint, cmdClose});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(twips(9600));

    connect(command1, &QPushButton::clicked, this, &RentalEditWindow::Command1_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &RentalEditWindow::cmdSave_Click);
    connect(m_cmdAddNew, &QPushButton::clicked, this, &RentalEditWindow::cmdAddNew_Click);
    connect(m_cmdDelData, &QPushButton::clicked, this, &RentalEditWindow::cmdDelData_Click);
    connect(cmdClose, &QPushButton::clicked, this, &RentalEditWindow::cmdClose_Click);
    // The stored contract, priced as stored: edits not yet saved are not the customer's terms.
    connect(m_cmdPrint, &QPushButton::clicked, this,
            [this] { printContract(this, CurrentDb(), m_record.contractNo); });
}

void RentalEditWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first time: a message box closing shows the window again and must not wipe
    // what the clerk typed.
    if (m_loaded) return;
    m_loaded = true;
    loadRecord();
}

void RentalEditWindow::loadRecord() {
    const std::optional<qint64> id = recordIdOf(this);
    if (!id) {
        m_cmdSave->setEnabled(false);
        m_cmdDelData->setEnabled(false);
        startNewContract();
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
    m_record = c;
    m_cmdPrint->setEnabled(true);
    // The contract's own car is out, so a list of free cars alone would refuse it on leaving.
    m_text3->setDataSource(
        QStringLiteral("Select {车牌号码} from {%1} where {汽车状态} = ? or {车牌号码} = ?")
            .arg(schema::kCars),
        {schema::kCarAvailable, c.plate});
    m_text3->DataShow();
    m_text2->setText(c.contractNo);
    m_text3->setText(c.plate);
    m_text4->setText(c.customer);
    m_text5->setText(c.mode);
    if (c.pickUp.isValid()) m_text6->setDateTime(c.pickUp);
    if (c.plannedReturn.isValid()) m_text7->setDateTime(c.plannedReturn);
    m_text8->setCurrentText(c.documents);
    m_text9->setText(c.fee ? numberText(*c.fee) : QString());
    m_text1->setText(c.depositCollected ? numberText(*c.depositCollected) : QString());
}

void RentalEditWindow::startNewContract() {
    ClearInputs(this);
    // The documents drop-down has no empty entry; a new contract starts at its first one.
    m_text8->setCurrentIndex(0);
    m_text2->setText(NewSerialNo());
}

bool RentalEditWindow::isChkValuse() {
    if (!CheckRequired(this)) return false;
    if (!IsNumberText(m_text9->text())) {
        ShowMsg(msg::kMustBeNumber, msgstyle::kInformation);
        m_text9->setFocus();
        return false;
    }

    FeeInput input;
    input.plate = m_text3->text().trimmed();
    input.customer = m_text4->text();
    input.mode = m_text5->text().trimmed();
    input.start = m_text6->dateTime();
    input.end = m_text7->dateTime();
    const FeeResult fee = FeeLookup(CurrentDb()).price(input);
    if (!fee.ok()) {
        showError(fee.failure);
        return false;
    }
    m_label10->setText(QStringLiteral("该车 押金 :") + numberText(fee.carDeposit));
    m_label1->setText(fee.lines().join(QString()));
    m_text9->setText(numberText(fee.discountedFee));

    const double typed = parseNumber(m_text1->text()).value_or(0.0);
    if (typed < fee.coverAmount) {
        ShowMsg(kDepositRaisedMessage, msgstyle::kInformation);
        m_text1->setText(numberText(fee.coverAmount));
        m_deposit = fee.coverAmount;
    } else {
        m_deposit = typed;
    }
    m_fee = fee.discountedFee;
    return true;
}

RentalContract RentalEditWindow::contractFromScreen() const {
    RentalContract c = m_record;
    c.contractNo = m_text2->text().trimmed();
    c.plate = m_text3->text().trimmed();
    c.customer = m_text4->text();
    c.mode = m_text5->text().trimmed();
    c.pickUp = m_text6->dateTime();
    c.plannedReturn = m_text7->dateTime();
    c.documents = m_text8->currentText().trimmed();
    c.fee = m_fee;
    c.depositCollected = m_deposit;
    return c;
}

void RentalEditWindow::Command1_Click() {
    isChkValuse();
}

void RentalEditWindow::cmdAddNew_Click() {
    if (!isChkValuse()) return;
    RentalContract c = contractFromScreen();
    c.contractNo = NewSerialNo();
    c.status = schema::kContractOpen;
    RentalService service(CurrentDb());
    const RentalService::Status status = service.rentOut(c);
    if (!status) {
        showError(status.failure);
        if (status.outcome == RentalService::Outcome::CarTaken)
            m_text3->DataShow();  // offer only the cars that are still free
        return;
    }
    printContract(this, CurrentDb(), c.contractNo, m_label1->text());
    if (ShowMsg(msg::kAddedAskContinue, msgstyle::kQuestion) == msgstyle::kYes) {
        startNewContract();
        m_text3->DataShow();
        return;
    }
    accept();
}

void RentalEditWindow::cmdSave_Click() {
    const std::optional<qint64> id = recordIdOf(this);
    if (!id || !isChkValuse()) return;
    RentalService service(CurrentDb());
    const RentalService::Status status = service.saveContract(*id, contractFromScreen());
    if (!status) {
        showError(status.failure);
        if (status.outcome == RentalService::Outcome::CarTaken) m_text3->DataShow();
        return;
    }
    printContract(this, CurrentDb(), m_text2->text().trimmed(), m_label1->text());
    accept();
}

void RentalEditWindow::cmdDelData_Click() {
    if (ShowMsg(msg::kAskDelete, msgstyle::kQuestion) != msgstyle::kYes) return;
    const std::optional<qint64> id = recordIdOf(this);
    if (!id) {
        ShowMsg(msg::kAddModeCannotDelete, msgstyle::kInformation);
        return;
    }
    RentalService service(CurrentDb());
    const RentalService::Status status = service.deleteContract(*id);
    if (!status) {
        showError(status.failure);
        return;
    }
    accept();
}

void RentalEditWindow::cmdClose_Click() {
    reject();
}
