#pragma once

#include <QDialog>

#include "rental/RentalContract.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class UsrCombo;

// frm租车Edit: renting a car out under a new contract, or correcting or deleting an open one
// handed over by the contract list (record condition set on the window).
class RentalEditWindow : public QDialog {
    Q_OBJECT

public:
    explicit RentalEditWindow(QWidget* parent = nullptr);

    // Required fields, the fee box, the price and the deposit rule. True when the screen can be
    // stored; shows the first problem otherwise.
    bool isChkValuse();

public slots:
    void Command1_Click();
    void cmdSave_Click();
    void cmdAddNew_Click();
    void cmdDelData_Click();
    void cmdClose_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void loadRecord();
    void startNewContract();
    RentalContract contractFromScreen() const;

    QLineEdit* m_text2 = nullptr;
    UsrCombo* m_text3 = nullptr;
    UsrCombo* m_text4 = nullptr;
    UsrCombo* m_text5 = nullptr;
    QDateTimeEdit* m_text6 = nullptr;
    QDateTimeEdit* m_text7 = nullptr;
    QComboBox* m_text8 = nullptr;
    QLineEdit* m_text9 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLabel* m_label10 = nullptr;
    QLabel* m_label1 = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdAddNew = nullptr;
    QPushButton* m_cmdDelData = nullptr;
    QPushButton* m_cmdPrint = nullptr;

    bool m_loaded = false;
    // The record as loaded: carries the values this window has no control for.
    RentalContract m_record;
    // Set by isChkValuse.
    double m_fee = 0;
    double m_deposit = 0;
};
