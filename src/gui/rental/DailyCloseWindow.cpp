#include "gui/rental/DailyCloseWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/Database.h"
#include "data/Schema.h"
#include "gui/rental/RentalForm.h"
#include "gui/util/DbMessages.h"
#include "gui/util/WindowHelpers.h"
#include "rental/DailyClose.h"
#include "util/Messages.h"

using namespace rentalform;

DailyCloseWindow::DailyCloseWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm日结"));
    setWindowTitle(QStringLiteral("日结"));
    m_day = new QDateEdit(QDate::currentDate(), this);
    m_day->setObjectName(QStringLiteral("dtpDay"));
    m_day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_clerk = new QComboBox(this);
    m_clerk->setObjectName(QStringLiteral("cboClerk"));
    m_clerk->addItem(QStringLiteral("(全部)"), QString());
    if (const Result<Recordset> admins = CurrentDb().OpenRecordset(
            QStringLiteral("select {名称} from {%1} order by {名称}").arg(schema::kAdmins))) {
        for (int r = 0; r < admins->recordCount(); ++r) {
            const QString name = admins->text(r, QStringLiteral("名称"));
            m_clerk->addItem(name, name);
        }
    }
    m_lines = new QTableWidget(0, 3, this);
    m_lines->setObjectName(QStringLiteral("grdLines"));
    m_lines->setHorizontalHeaderLabels(
        {QStringLiteral("项目"), QStringLiteral("笔数"), QStringLiteral("金额(元)")});
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines->horizontalHeader()->setStretchLastSection(true);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("lblCounts"));

    auto* grid = new QGridLayout;
    addLabelled(grid, 0, 0, QStringLiteral("日期(&D)"), m_day);
    addLabelled(grid, 0, 1, QStringLiteral("经办人(&B)"), m_clerk);
    QPushButton* show = newButton(this, "cmdShow", QStringLiteral("统计(&Q)"));
    QPushButton* close = newButton(this, "cmdClose", caption::kClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_counts);
    layout->addWidget(m_lines);
    layout->addLayout(buttonRow({show, close}));
    connect(show, &QPushButton::clicked, this, &DailyCloseWindow::showClose);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showClose();
}

void DailyCloseWindow::showClose() {
    const Result<DailyClose> close =
        dailyClose(CurrentDb(), m_day->date(), m_clerk->currentData().toString());
    if (!close) {
        showError(close);
        return;
    }
    QList<QStringList> rows;
    for (const QList<DailyClose::Line>* lines : {&close->byMethod, &close->byType})
        for (const DailyClose::Line& line : *lines)
            rows << QStringList{line.name, QString::number(line.count), line.amount.fixedText()};
    rows << QStringList{QStringLiteral("合计"), QString(), close->total.fixedText()};
    m_lines->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) m_lines->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    m_counts->setText(QStringLiteral("租车 %1 笔,还车 %2 笔").arg(close->rentOuts).arg(close->returns));
}
