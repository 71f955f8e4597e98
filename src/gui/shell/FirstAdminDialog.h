#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the first administrator of a database that has none. There is no built-in account.
class FirstAdminDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kAdministratorExists =
        QStringLiteral("数据库中已经有管理员,没有再创建。请用已有的管理员账号登录。");

    explicit FirstAdminDialog(QWidget* parent = nullptr);

public slots:
    void cmdSave_Click();

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeat = nullptr;
};
