#include "gui/rental/HoldReleaseWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/Database.h"
#include "gui/print/PaperPreview.h"
#include "gui/rental/RentalForm.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/WindowHelpers.h"
#include "rental/Ledger.h"
#include "rental/ViolationHold.h"
#include "shell/Session.h"
#include "util/Messages.h"

using namespace rentalform;

HoldReleaseWindow::HoldReleaseWindow(qint64 contractId, QWidget* parent)
    : QDialog(parent), m_contract(contractId) {
    setObjectName(QStringLiteral("frm退还违章押金"));
    setWindowTitle(QStringLiteral("退还违章押金"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblHold"));
    m_summary->setTextFormat(Qt::PlainText);
    m_payMethod = newPaymentMethodCombo(this);
    auto* grid = new QGridLayout;
    grid->addWidget(m_summary, 0, 0, 1, 4);
    addLabelled(grid, 1, 0, QStringLiteral("支付方式(&M)(*)"), m_payMethod);
    QPushButton* release = newButton(this, "cmdRelease", QStringLiteral("退还违章押金(&R)"));
    QPushButton* close = newButton(this, "cmdClose", caption::kClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({release, close}));
    connect(release, &QPushButton::clicked, this, &HoldReleaseWindow::cmdRelease_Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showHold();
}

void HoldReleaseWindow::showHold() {
    HoldService holds(CurrentDb());
    const Result<std::optional<Hold>> hold = holds.holdOf(m_contract);
    const Result<Money> fines = holds.finesOf(m_contract);
    if (!hold || !fines) {
        m_summary->setText(!hold ? hold.failure().text : fines.failure().text);
        return;
    }
    if (!*hold) {
        m_summary->setText(HoldService::kNotFoundMessage);
        return;
    }
    const HoldRelease settled{(*hold)->amount, *fines, {}};
    m_summary->setText(
        QStringLiteral("合同 %1(%2):%3,违章罚款 %4 元,%5")
            .arg((*hold)->contractNo, (*hold)->customer, holdLine((*hold)->amount, (*hold)->due),
                 settled.fines.fixedText(),
                 settled.owed() > Money()
                     ? QStringLiteral("客户应补 %1 元").arg(settled.owed().fixedText())
                     : QStringLiteral("应退还 %1 元").arg(settled.refunded().fixedText())));
}

void HoldReleaseWindow::cmdRelease_Click() {
    if (m_payMethod->currentText().isEmpty()) {
        ShowMsg(ledger::kNoMethodMessage, msgstyle::kInformation);
        m_payMethod->setFocus(Qt::OtherFocusReason);
        return;
    }
    const HoldService::Status released = HoldService(CurrentDb()).release(
        LoginActor(), m_contract, m_payMethod->currentText(), ledger::now());
    if (!released) {
        ShowMsg(released.failure.text, msgstyle::kInformation);
        return;
    }
    printHoldRelease(this, CurrentDb(), m_contract);
    accept();
}
