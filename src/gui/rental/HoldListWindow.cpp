#include "gui/rental/HoldListWindow.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/Database.h"
#include "gui/rental/HoldReleaseWindow.h"
#include "gui/rental/RentalForm.h"
#include "gui/util/DbMessages.h"
#include "gui/util/ScreenNames.h"
#include "rental/ViolationHold.h"
#include "util/Messages.h"

using namespace rentalform;

HoldListWindow::HoldListWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(screens::kHoldList);
    setWindowTitle(QStringLiteral("退还违章押金"));
    const QStringList columns = {QStringLiteral("合同编号"), QStringLiteral("客户"),
                                 QStringLiteral("违章押金(元)"), QStringLiteral("到期日期"),
                                 QStringLiteral("状态")};
    m_holds = new QTableWidget(0, int(columns.size()), this);
    m_holds->setObjectName(QStringLiteral("grdHolds"));
    m_holds->setHorizontalHeaderLabels(columns);
    m_holds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_holds->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_holds->setSelectionMode(QAbstractItemView::SingleSelection);
    m_holds->setTabKeyNavigation(false);
    m_holds->verticalHeader()->setVisible(false);
    m_holds->horizontalHeader()->setStretchLastSection(true);
    QPushButton* release = newButton(this, "cmdRelease", QStringLiteral("退还违章押金(&R)"));
    QPushButton* close = newButton(this, "cmdClose", caption::kClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_holds);
    layout->addLayout(buttonRow({release, close}));
    connect(m_holds, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { releaseRow(index.row()); });
    connect(release, &QPushButton::clicked, this,
            [this] { releaseRow(m_holds->currentRow()); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showHolds();
}

void HoldListWindow::showHolds() {
    const Result<QList<Hold>> holds = HoldService(CurrentDb()).kept();
    if (!holds) {
        showError(holds);
        return;
    }
    const QDate today = QDate::currentDate();
    m_contracts.clear();
    m_holds->setRowCount(int(holds->size()));
    for (int r = 0; r < holds->size(); ++r) {
        const Hold& h = holds->at(r);
        m_contracts << h.contractId;
        const QStringList cells = {
            h.contractNo, h.customer, h.amount.fixedText(),
            h.due.toString(QStringLiteral("yyyy-MM-dd")),
            h.due <= today ? QStringLiteral("已到期") : QStringLiteral("未到期")};
        for (int c = 0; c < cells.size(); ++c)
            m_holds->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    for (int c = 0; c + 1 < m_holds->columnCount(); ++c) m_holds->resizeColumnToContents(c);
    if (!m_contracts.isEmpty()) m_holds->setCurrentCell(0, 0);
    m_holds->setFocus(Qt::OtherFocusReason);
}

void HoldListWindow::releaseRow(int row) {
    if (row < 0 || row >= m_contracts.size()) return;
    HoldReleaseWindow release(m_contracts.at(row), this);
    release.exec();
    showHolds();
}
