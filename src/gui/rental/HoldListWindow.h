#pragma once

#include <QDialog>
#include <QList>
#include <QtGlobal>

class QTableWidget;

// frm违章押金: the violation deposits still kept, those falling due first, to pick one and release
// it. Enter on a row (or "退还违章押金") opens its release; the list is read again once it closes.
class HoldListWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(HoldListWindow)

public:
    explicit HoldListWindow(QWidget* parent = nullptr);

public slots:
    void showHolds();
    void releaseRow(int row);

private:
    QTableWidget* m_holds = nullptr;
    QList<qint64> m_contracts;  // per row
};
