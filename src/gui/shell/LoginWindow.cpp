#include "gui/shell/LoginWindow.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "data/Database.h"
#include "gui/shell/FirstAdminDialog.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/WindowFit.h"
#include "gui/util/WindowHelpers.h"
#include "shell/AdminAccounts.h"
#include "shell/Session.h"
#include "util/Messages.h"
#include "util/ProcessControl.h"

namespace {
constexpr int kMaxAttempts = 10;
}

LoginWindow::LoginWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("用户登陆"));

    auto* userLabel = new QLabel(QStringLiteral("用户名:"), this);
    userLabel->setObjectName(QStringLiteral("lblUser0"));
    auto* passwordLabel = new QLabel(QStringLiteral("密码:"), this);
    passwordLabel->setObjectName(QStringLiteral("lblUser1"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("txtUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPws"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_password->installEventFilter(this);
    m_ok = new QPushButton(QStringLiteral("登录"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel = new QPushButton(caption::kCancel, this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter acts only in the password box; a dialog's default button would take it everywhere.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto* title = new QLabel(AppTitle(), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont large = title->font();
    large.setPointSizeF(large.pointSizeF() * 1.8);
    large.setBold(true);
    title->setFont(large);

    auto* grid = new QGridLayout(this);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->setRowMinimumHeight(1, title->sizeHint().height() / 2);
    grid->addWidget(userLabel, 2, 0);
    grid->addWidget(m_user, 2, 1);
    grid->addWidget(passwordLabel, 3, 0);
    grid->addWidget(m_password, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setColumnMinimumWidth(1, twips(2295));
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_user);

    connect(m_ok, &QPushButton::clicked, this, &LoginWindow::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &LoginWindow::cmdCancel_Click);

    SetTopMost(this, -1);
}

void LoginWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_shownOnce) return;
    m_shownOnce = true;
    SetFormCaptions();
    fitCaption(this);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + qRound((area.width() - width()) / 2.0),
             area.y() + qRound((area.height() - height()) / 4.0));
    }
    if (m_user->text().isEmpty())
        m_user->setFocus();
    else
        m_password->setFocus();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_password) {
        if (event->type() == QEvent::FocusIn) {
            m_password->selectAll();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                cmdOK_Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginWindow::focusPassword() {
    m_password->setFocus(Qt::OtherFocusReason);
    m_password->selectAll();
}

// A database without any account asks for the first one before anybody can log in.
bool LoginWindow::ensureAdministrator() {
    AdminAccounts accounts(CurrentDb());
    const Result<bool> any = accounts.hasAny();
    if (!any) return showError(any);
    if (*any) return true;
    FirstAdminDialog dialog(this);
    dialog.exec();
    return false;  // the clerk now logs in with the new account
}

void LoginWindow::cmdOK_Click() {
    // The connection, the keychain or a message box may run an event loop meanwhile; a second
    // Enter there must not log in a second time.
    if (m_checking) return;
    m_checking = true;
    checkLogin();
    m_checking = false;
}

void LoginWindow::checkLogin() {
    Database& db = CurrentDb();
    if (!db.isOpen()) {
        // The set-up has already reported why; a later attempt tries the connection again.
        resetCurrentDb();
        return;
    }
    if (!ensureAdministrator()) return;

    AdminAccounts accounts(db);
    const QString name = m_user->text();
    const AdminAccounts::CheckResult checked = accounts.check(name, m_password->text());
    switch (checked.check) {
        case AdminAccounts::Check::Accepted:
            if (checked.notUpgraded) showError(*checked.notUpgraded);
            setLoginActor(checked.actor);
            emit loggedIn(name);
            accept();
            return;
        case AdminAccounts::Check::Failed:
            // Not counted: the clerk typed nothing wrong.
            showError(checked.failure);
            return;
        case AdminAccounts::Check::Refused:
            break;
    }
    ++m_attempts;
    if (m_attempts >= kMaxAttempts) {
        ShowMsg(
            QStringLiteral("连续10没输入正确的用户名或密码,请重新开启程序运行,若在次无法成功登入,"
                           "请与管理员联系!"));
        ProcessControl::exitNow(0);
        return;
    }
    ShowMsg(QStringLiteral("您输入的用户或密码不正确,请重新输入!\r\n还有%1机会!")
                .arg(kMaxAttempts - m_attempts));
    focusPassword();
}

void LoginWindow::cmdCancel_Click() {
    QDialog::reject();
    ProcessControl::exitNow(0);
}

void LoginWindow::reject() {
    cmdCancel_Click();
}
