#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the first administrator of a database that has none. There is no built-in account.
class FirstAdminDialog : public QDialog {
    Q_OBJECT

public:
    explicit FirstAdminDialog(QWidget* parent = nullptr);

public slots:
    void cmdSave_Click();

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeat = nullptr;
};
