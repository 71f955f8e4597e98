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
#include "gui/print/PaperPreview.h"
#include "gui/rental/RentalForm.h"
#include "gui/util/DbMessages.h"
#include "gui/util/SpreadsheetExport.h"
#include "gui/util/WindowHelpers.h"
#include "print/PaperLoader.h"
#include "print/Papers.h"
#include "rental/DailyClose.h"
#include "reports/ReportSnapshot.h"
#include "util/Messages.h"

using namespace rentalform;

namespace {

const QString kTitle = QStringLiteral("日结");
const QString kAllClerks = QStringLiteral("(全部)");

// The close as the window shows and prints it: a line per method, then per type, then the total.
ReportTable closeTable(const DailyClose& close) {
    ReportTable t;
    t.title = kTitle;
    t.period = close.day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  经办人: ") +
               (close.clerk.isEmpty() ? kAllClerks : close.clerk);
    t.columns = {{QStringLiteral("项目"), ReportTable::Kind::Text},
                 {QStringLiteral("笔数"), ReportTable::Kind::Count},
                 {QStringLiteral("金额(元)"), ReportTable::Kind::Money}};
    for (const QList<DailyClose::Line>* lines : {&close.byMethod, &close.byType})
        for (const DailyClose::Line& line : *lines)
            t.rows << QVariantList{line.name, line.count, qlonglong(line.amount.cents())};
    int rows = 0;
    for (const DailyClose::Line& line : close.byMethod) rows += line.count;
    t.rows << QVariantList{QStringLiteral("合计"), rows, qlonglong(close.total.cents())};
    t.notes = {QStringLiteral("租车 %1 笔,还车 %2 笔").arg(close.rentOuts).arg(close.returns)};
    return t;
}

// The spreadsheet carries the counts of rent-outs and returns as rows of their own under the
// table, their amount cells empty.
class CloseSnapshot : public ReportSnapshot {
public:
    CloseSnapshot(ReportTable table, int rentOuts, int returns)
        : ReportSnapshot(std::move(table)), m_rentOuts(rentOuts), m_returns(returns) {}
    int rowCount() const override { return ReportSnapshot::rowCount() + 2; }
    QVariant value(int row, int column) const override {
        const int extra = row - ReportSnapshot::rowCount();
        if (extra < 0) return ReportSnapshot::value(row, column);
        if (column == 0) return extra == 0 ? QStringLiteral("租车") : QStringLiteral("还车");
        if (column == 1) return qlonglong(extra == 0 ? m_rentOuts : m_returns);
        return QVariant();
    }

private:
    int m_rentOuts;
    int m_returns;
};

}  // namespace

DailyCloseWindow::DailyCloseWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm日结"));
    setWindowTitle(kTitle);
    m_day = new QDateEdit(QDate::currentDate(), this);
    m_day->setObjectName(QStringLiteral("dtpDay"));
    m_day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_clerk = new QComboBox(this);
    m_clerk->setObjectName(QStringLiteral("cboClerk"));
    m_clerk->addItem(kAllClerks, QString());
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
    QPushButton* print = newButton(this, "cmdPrint", QStringLiteral("打印(&P)"));
    QPushButton* exportButton = newButton(this, "cmdExport", QStringLiteral("导出(&E)"));
    QPushButton* close = newButton(this, "cmdClose", caption::kClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_counts);
    layout->addWidget(m_lines);
    layout->addLayout(buttonRow({show, print, exportButton, close}));
    connect(show, &QPushButton::clicked, this, &DailyCloseWindow::showClose);
    connect(print, &QPushButton::clicked, this, &DailyCloseWindow::printClose);
    connect(exportButton, &QPushButton::clicked, this, &DailyCloseWindow::exportClose);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showClose();
}

bool DailyCloseWindow::showClose() {
    const Result<DailyClose> close =
        dailyClose(CurrentDb(), m_day->date(), m_clerk->currentData().toString());
    if (!close) {
        showError(close);
        return false;
    }
    m_table = closeTable(*close);
    m_rentOuts = close->rentOuts;
    m_returns = close->returns;
    m_lines->setRowCount(int(m_table.rows.size()));
    for (int r = 0; r < m_table.rows.size(); ++r)
        for (int c = 0; c < m_table.columns.size(); ++c)
            m_lines->setItem(r, c, new QTableWidgetItem(m_table.text(r, c)));
    m_counts->setText(m_table.notes.join(QLatin1Char('\n')));
    return true;
}

void DailyCloseWindow::printClose() {
    if (showClose()) printReport(this, reportPaperOf(m_table, QDateTime::currentDateTime()));
}

void DailyCloseWindow::exportClose() {
    if (showClose())
        ExportToExcel(this, std::make_shared<CloseSnapshot>(m_table, m_rentOuts, m_returns),
                      kTitle);
}
