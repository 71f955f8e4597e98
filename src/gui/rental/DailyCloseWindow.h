#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QTableWidget;
class QLabel;

// frm日结: the close of a day for one desk clerk (or every clerk): the totals by payment method
// and by type, and the counts of rent-outs and returns.
class DailyCloseWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(DailyCloseWindow)

public:
    explicit DailyCloseWindow(QWidget* parent = nullptr);

public slots:
    void showClose();

private:
    QDateEdit* m_day = nullptr;
    QComboBox* m_clerk = nullptr;
    QTableWidget* m_lines = nullptr;
    QLabel* m_counts = nullptr;
};
