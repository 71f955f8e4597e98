#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>

#include "reports/ReportCatalogue.h"
#include "reports/ReportTable.h"

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QTableWidget;
class WorkerReads;

// One report of 统计报表: the period and grouping at the top, the table with its chart beside
// it, the totals under them; 导出 to a spreadsheet, 打印 through the papers' preview (which also
// saves it as PDF). Any report of the catalogue, by its definition. Reads only, off the window's
// thread: the window stays usable meanwhile, and a newer 查询 overtakes one still on its way.
class ReportWindow : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit ReportWindow(const ReportDefinition& definition, QWidget* parent = nullptr);

    // Where "now" comes from; the system clock unless a test sets another. The period offered
    // at first is now's month.
    void setClock(Clock clock);
    const ReportTable& table() const { return m_table; }
    // A read is on its way.
    bool isBusy() const;

public slots:
    void refresh();
    // Of the table shown; of the one read first when there is none yet or a read is on its way.
    void exportTable();
    void print();

signals:
    // A read's table is in the grid and the chart.
    void shown();

private:
    void showLoaded(Result<ReportTable> loaded);
    void showBusy(bool busy);
    void showTable();
    void showChart();
    void whenRead(void (ReportWindow::*action)());
    void exportShown();
    void printShown();

    ReportDefinition m_definition;
    Clock m_clock;
    ReportTable m_table;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_grouping = nullptr;
    QTableWidget* m_grid = nullptr;
    QChartView* m_chart = nullptr;
    QLabel* m_notes = nullptr;
    QLabel* m_busy = nullptr;
    WorkerReads* m_reads = nullptr;
    void (ReportWindow::*m_afterRead)() = nullptr;  // asked for while the table was being read
};
