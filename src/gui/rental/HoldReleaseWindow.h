#pragma once

#include <QDialog>
#include <QtGlobal>

class QComboBox;
class QLabel;

// frm退还违章押金: releases the violation deposit kept of one contract. It shows what is held and
// the fines charged to the contract, asks how the rest goes back (or the shortfall comes in), and
// releases it once, whichever desk comes first, offering its receipt (违章押金退还单) to print.
class HoldReleaseWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(HoldReleaseWindow)

public:
    HoldReleaseWindow(qint64 contractId, QWidget* parent = nullptr);

public slots:
    void cmdRelease_Click();

private:
    void showHold();

    qint64 m_contract = -1;
    QLabel* m_summary = nullptr;
    QComboBox* m_payMethod = nullptr;
};
