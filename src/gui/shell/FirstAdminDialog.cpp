#include "gui/shell/FirstAdminDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/Database.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/WindowFit.h"
#include "gui/util/WindowHelpers.h"
#include "shell/AdminAccounts.h"
#include "util/Messages.h"

FirstAdminDialog::FirstAdminDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFirstAdmin"));
    setWindowTitle(QStringLiteral("创建第一个管理员-") + AppTitle());

    auto* intro =
        new QLabel(QStringLiteral("数据库中还没有管理员。请设置第一个管理员的名称和密码。"), this);
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_repeat = new QLineEdit(this);
    m_repeat->setObjectName(QStringLiteral("txtRepeat"));
    m_repeat->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名称:"), m_name);
    form->addRow(QStringLiteral("密码:"), m_password);
    form->addRow(QStringLiteral("再次输入密码:"), m_repeat);

    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton(QStringLiteral("确定(&S)"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("cmdSave"));
    auto* cancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(save, &QPushButton::clicked, this, &FirstAdminDialog::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    fitCaption(this);
}

void FirstAdminDialog::cmdSave_Click() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        ShowMsg(msg::kRequired);
        m_name->setFocus();
        return;
    }
    if (m_password->text().isEmpty()) {
        ShowMsg(msg::kRequired);
        m_password->setFocus();
        return;
    }
    if (m_password->text() != m_repeat->text()) {
        ShowMsg(QStringLiteral("两次输入的密码不一致,请重新输入!"));
        m_repeat->clear();
        m_repeat->setFocus();
        return;
    }
    AdminAccounts accounts(CurrentDb());
    const Result<bool> created = accounts.createFirst(name, m_password->text());
    if (!created) {
        showError(created);
        return;
    }
    // Another desk may have created one since this window opened; its account is kept.
    ShowMsg(*created ? QStringLiteral("管理员已创建,请用它登录。") : kAdministratorExists);
    accept();
}
