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

// One report of 统计报表: the period and grouping at the top, the table with its chart beside
// it, the totals under them; 导出 to a spreadsheet, 打印 through the papers' preview (which also
// saves it as PDF). Any report of the catalogue, by its definition. Reads only.
class ReportWindow : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit ReportWindow(const ReportDefinition& definition, QWidget* parent = nullptr);

    // Where "now" comes from; the system clock unless a test sets another. The period offered
    // at first is now's month.
    void setClock(Clock clock);
    const ReportTable& table() const { return m_table; }

public slots:
    void refresh();
    void exportTable();
    void print();

private:
    void showTable();
    void showChart();

    ReportDefinition m_definition;
    Clock m_clock;
    ReportTable m_table;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_grouping = nullptr;
    QTableWidget* m_grid = nullptr;
    QChartView* m_chart = nullptr;
    QLabel* m_notes = nullptr;
};
