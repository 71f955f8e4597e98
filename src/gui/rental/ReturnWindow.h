#pragma once

#include <QDialog>

#include "rental/RentalContract.h"

class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class UsrCombo;

// frm还车: takes a car back under the open contract handed over by the list of open contracts
// (record condition set on the window), prices the actual period and settles the deposit.
class ReturnWindow : public QDialog {
    Q_OBJECT

public:
    explicit ReturnWindow(QWidget* parent = nullptr);

    // Required fields, amounts, the price of the actual period, overtime, extras and the
    // settlement against the deposit collected. True when all of it could be computed.
    bool isChkValuse();

public slots:
    void Command1_Click();
    void cmdSave_Click();
    void cmdClose_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void loadRecord();

    QLineEdit* m_text2 = nullptr;
    UsrCombo* m_text3 = nullptr;
    QLineEdit* m_text4 = nullptr;
    QLineEdit* m_text5 = nullptr;
    QDateTimeEdit* m_text6 = nullptr;
    QDateTimeEdit* m_text7 = nullptr;
    QLineEdit* m_text8 = nullptr;
    QLineEdit* m_text9 = nullptr;
    QLineEdit* m_text10 = nullptr;
    QDateTimeEdit* m_text11 = nullptr;
    QLineEdit* m_text12 = nullptr;
    QLineEdit* m_text13 = nullptr;
    QLineEdit* m_text14 = nullptr;
    QLineEdit* m_text15 = nullptr;
    QLineEdit* m_text16 = nullptr;
    QLineEdit* m_text17 = nullptr;
    QLineEdit* m_text18 = nullptr;
    QPlainTextEdit* m_text1 = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdPrint = nullptr;

    bool m_loaded = false;
    // Set by isChkValuse; what cmdSave writes.
    ReturnRecord m_return;
};
