#include "gui/reports/ReportWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "data/Database.h"
#include "gui/print/PaperPreview.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/SpreadsheetExport.h"
#include "gui/util/WorkerReads.h"
#include "print/PaperLoader.h"
#include "reports/ReportSnapshot.h"

ReportWindow::ReportWindow(const ReportDefinition& definition, QWidget* parent)
    : QWidget(parent),
      m_definition(definition),
      m_clock([] { return QDateTime::currentDateTime(); }) {
    setObjectName(definition.name);
    setWindowTitle(definition.title);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* top = new QHBoxLayout;
    const QDate today = m_clock().date();
    auto dateBox = [&](const char* name, const QDate& day) {
        auto* box = new QDateEdit(day, this);
        box->setObjectName(QString::fromUtf8(name));
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setCalendarPopup(true);
        return box;
    };
    m_from = dateBox("dtFrom", QDate(today.year(), today.month(), 1));
    m_to = dateBox("dtTo", QDate(today.year(), today.month(), today.daysInMonth()));
    if (definition.hasPeriod) {
        auto* fromLabel = new QLabel(QStringLiteral("从(&F)"), this);
        fromLabel->setBuddy(m_from);
        auto* toLabel = new QLabel(QStringLiteral("至(&T)"), this);
        toLabel->setBuddy(m_to);
        top->addWidget(fromLabel);
        top->addWidget(m_from);
        top->addWidget(toLabel);
        top->addWidget(m_to);
    } else {
        m_from->hide();
        m_to->hide();
    }
    m_grouping = new QComboBox(this);
    m_grouping->setObjectName(QStringLiteral("cboGrouping"));
    m_grouping->addItems(definition.groupings);
    if (!definition.groupings.isEmpty()) {
        auto* label = new QLabel(QStringLiteral("分组(&G)"), this);
        label->setBuddy(m_grouping);
        top->addWidget(label);
        top->addWidget(m_grouping);
    } else {
        m_grouping->hide();
    }
    auto button = [&](const char* name, const QString& caption, void (ReportWindow::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        top->addWidget(b);
        return b;
    };
    button("cmdQuery", QStringLiteral("查询(&Q)"), &ReportWindow::refresh)->setDefault(true);
    button("cmdExport", QStringLiteral("导出(&E)"), &ReportWindow::exportTable);
    button("cmdPrint", QStringLiteral("打印(&P)"), &ReportWindow::print);
    // Beside the buttons, where its text changes nothing else's place: the chart is not laid
    // out again as a read starts and ends.
    m_busy = new QLabel(this);
    m_busy->setObjectName(QStringLiteral("lblBusy"));
    top->addWidget(m_busy);
    top->addStretch();

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("grdReport"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("chartReport"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_grid);
    split->addWidget(m_chart);
    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("lblNotes"));
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_reads = new WorkerReads(this);
    connect(m_reads, &WorkerReads::busyChanged, this, &ReportWindow::showBusy);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(m_notes);
    resize(1000, 560);
}

void ReportWindow::setClock(Clock clock) {
    m_clock = std::move(clock);
    const QDate today = m_clock().date();
    m_from->setDate(QDate(today.year(), today.month(), 1));
    m_to->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
}

void ReportWindow::refresh() {
    ReportDefinition::Request request;
    request.period = {m_from->date(), m_to->date()};
    request.grouping = std::max(0, m_grouping->currentIndex());
    request.now = m_clock();
    if (m_definition.hasPeriod && request.period.first > request.period.last) {
        m_afterRead = nullptr;
        ShowMsg(QStringLiteral("开始日期不能晚于结束日期!"));
        m_from->setFocus();
        return;
    }
    m_reads->start<ReportTable>(
        [load = m_definition.load, request](Database& db) { return load(db, request); },
        [this](Result<ReportTable> loaded) { showLoaded(std::move(loaded)); });
}

bool ReportWindow::isBusy() const {
    return m_reads->busy();
}

void ReportWindow::showLoaded(Result<ReportTable> loaded) {
    const auto then = std::exchange(m_afterRead, nullptr);
    if (!loaded) {
        showError(loaded);
        return;
    }
    m_table = std::move(loaded).value();
    showTable();
    showChart();
    emit shown();
    if (then) (this->*then)();
}

void ReportWindow::showBusy(bool busy) {
    m_busy->setText(busy ? QStringLiteral("正在查询…") : QString());
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// What is exported or printed is the table shown; before the first read ends there is none yet,
// and a read on its way is the one the clerk asked for last.
void ReportWindow::whenRead(void (ReportWindow::*action)()) {
    if (!isBusy() && !m_table.columns.isEmpty()) {
        (this->*action)();
        return;
    }
    m_afterRead = action;
    if (!isBusy()) refresh();
}

void ReportWindow::showTable() {
    m_grid->clear();
    m_grid->setColumnCount(int(m_table.columns.size()));
    m_grid->setRowCount(int(m_table.rows.size()));
    QStringList headers;
    for (const ReportTable::Column& c : m_table.columns) headers << c.header;
    m_grid->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < m_table.rows.size(); ++r) {
        for (int c = 0; c < m_table.columns.size(); ++c) {
            auto* item = new QTableWidgetItem(m_table.text(r, c));
            if (m_table.columns.at(c).kind != ReportTable::Kind::Text)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    }
    m_grid->resizeColumnsToContents();
    m_notes->setText(m_table.period + QLatin1Char('\n') + m_table.notes.join(QLatin1Char('\n')));
}

void ReportWindow::showChart() {
    auto* chart = new QChart;
    chart->setTitle(m_table.title + QStringLiteral("  ") + m_table.period);
    QStringList categories;
    for (int r = 0; r < m_table.rows.size(); ++r)
        categories << m_table.text(r, m_table.labelColumn);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    axisX->setTitleText(m_table.columns.value(m_table.labelColumn).header);
    auto* axisY = new QValueAxis;
    axisY->setTitleText(m_table.valueAxis);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    double top = 0;
    if (m_table.chart == ReportTable::Chart::Bars) {
        auto* bars = new QBarSeries;
        for (int c : std::as_const(m_table.chartColumns)) {
            auto* set = new QBarSet(m_table.columns.at(c).header);
            for (int r = 0; r < m_table.rows.size(); ++r) {
                *set << m_table.chartValue(r, c);
                top = std::max(top, m_table.chartValue(r, c));
            }
            bars->append(set);
        }
        chart->addSeries(bars);
        bars->attachAxis(axisX);
        bars->attachAxis(axisY);
    } else {
        for (int c : std::as_const(m_table.chartColumns)) {
            auto* line = new QLineSeries;
            line->setName(m_table.columns.at(c).header);
            for (int r = 0; r < m_table.rows.size(); ++r) {
                line->append(r, m_table.chartValue(r, c));
                top = std::max(top, m_table.chartValue(r, c));
            }
            chart->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
    }
    axisY->setRange(0, top > 0 ? top * 1.1 : 1);
    QChart* old = m_chart->chart();
    m_chart->setChart(chart);
    delete old;
}

void ReportWindow::exportTable() {
    whenRead(&ReportWindow::exportShown);
}

void ReportWindow::print() {
    whenRead(&ReportWindow::printShown);
}

void ReportWindow::exportShown() {
    ExportToExcel(this, std::make_shared<ReportSnapshot>(m_table), m_definition.title);
}

void ReportWindow::printShown() {
    printReport(this, reportPaperOf(m_table, m_clock()));
}
