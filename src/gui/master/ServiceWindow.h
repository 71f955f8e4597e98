#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class UsrCombo;

// frm保养登记: records one service of a car (date, odometer, items, cost) as the acting
// administrator's, and shows the car's current reading beside the odometer box.
class ServiceWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(ServiceWindow)

public:
    explicit ServiceWindow(QWidget* parent = nullptr);

public slots:
    void cmdSave_Click();

private:
    void startNew();
    void showCurrentOdometer();

    UsrCombo* m_plate = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_odometer = nullptr;
    QLineEdit* m_items = nullptr;
    QLineEdit* m_cost = nullptr;
    QLabel* m_current = nullptr;
};
