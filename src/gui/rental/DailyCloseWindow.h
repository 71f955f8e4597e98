#pragma once

#include <QDialog>

#include "reports/ReportTable.h"

class QComboBox;
class QDateEdit;
class QTableWidget;
class QLabel;

// frm日结: the close of a day for one desk clerk (or every clerk): the totals by payment method
// and by type, and the counts of rent-outs and returns; printed like the reports and exported as
// a spreadsheet, each read afresh for the day and clerk chosen.
class DailyCloseWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(DailyCloseWindow)

public:
    explicit DailyCloseWindow(QWidget* parent = nullptr);

public slots:
    // False when the close could not be read; the clerk has been told.
    bool showClose();
    void printClose();
    void exportClose();

private:
    QDateEdit* m_day = nullptr;
    QComboBox* m_clerk = nullptr;
    QTableWidget* m_lines = nullptr;
    QLabel* m_counts = nullptr;
    ReportTable m_table;
    int m_rentOuts = 0;
    int m_returns = 0;
};
