#pragma once

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class UsrCombo;

// frm违章登记: a violation reported by plate and time. While the clerk types, the rental that
// covers that moment is shown with the customer's name and phone, or that none does. Opened from
// the list on a violation, only its state (处理状态) is edited.
class ViolationWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(ViolationWindow)

public:
    explicit ViolationWindow(QWidget* parent = nullptr);

public slots:
    void cmdSave_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showMatch();

    UsrCombo* m_plate = nullptr;
    QDateTimeEdit* m_when = nullptr;
    QLineEdit* m_place = nullptr;
    QLineEdit* m_act = nullptr;
    QLineEdit* m_fine = nullptr;
    QLineEdit* m_points = nullptr;
    QComboBox* m_state = nullptr;
    QLabel* m_match = nullptr;
};

// The list of violations ("违章管理"), the window above, the kept violation deposits to release
// ("退还违章押金") and the day's close ("日结"), for the screen registry.
void registerViolationScreens();
