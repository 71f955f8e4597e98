#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// frmLogin: the first window of the program. Ten failed attempts in a row end the program.
class LoginWindow : public QDialog {
    Q_OBJECT

public:
    explicit LoginWindow(QWidget* parent = nullptr);

    int failedAttempts() const { return m_attempts; }

signals:
    void loggedIn(const QString& userName);

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusPassword();
    void checkLogin();
    bool ensureAdministrator();

    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_attempts = 0;
    bool m_shownOnce = false;
    bool m_checking = false;  // a login is being checked
};
