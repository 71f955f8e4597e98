#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "data/Database.h"
#include "gui/shell/FirstAdminDialog.h"
#include "gui/shell/LoginWindow.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "shell/AdminAccounts.h"
#include "shell/Session.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "util/Messages.h"
#include "util/PasswordHash.h"

class TestLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<LoginWindow> m_window;

    QLineEdit* user() { return m_window->findChild<QLineEdit*>(QStringLiteral("txtUser")); }
    QLineEdit* password() { return m_window->findChild<QLineEdit*>(QStringLiteral("txtPws")); }
    QPushButton* ok() { return m_window->findChild<QPushButton*>(QStringLiteral("cmdOK")); }

    void showWindow(const QString& name = {}) {
        m_window = std::make_unique<LoginWindow>();
        user()->setText(name);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    bool logIn(const QString& name, const QString& pw) {
        user()->setText(name);
        password()->setText(pw);
        QSignalSpy spy(m_window.get(), &LoginWindow::loggedIn);
        QTest::mouseClick(ok(), Qt::LeftButton);
        return spy.count() == 1;
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }

    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY(
            AdminAccounts(m_db->db())
                .create(testsupport::kManager, QStringLiteral("admin"), QStringLiteral("Secret")));
        DialogSeam::clear();
        testsupport::processRecord() = {};
        setLoginActor(Actor{QString(), Role::Manager});
    }

    void cleanup() {
        m_window.reset();
        m_db.reset();
    }

    void rightNameAndPasswordLogIn() {
        showWindow();
        QVERIFY(logIn(QStringLiteral("admin"), QStringLiteral("Secret")));
        QCOMPARE(LoginActor().name, QStringLiteral("admin"));
        QVERIFY(DialogSeam::shown().isEmpty());
    }

    void refusedLogins_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << QStringLiteral("admin") << QStringLiteral("secret!");
        QTest::newRow("letter case differs") << QStringLiteral("admin") << QStringLiteral("secret");
        QTest::newRow("name not trimmed") << QStringLiteral("admin ") << QStringLiteral("Secret");
        QTest::newRow("empty name") << QString() << QStringLiteral("Secret");
        QTest::newRow("quote in name") << QStringLiteral("ad'min") << QStringLiteral("Secret");
        QTest::newRow("semicolon in name") << QStringLiteral("ad;min") << QStringLiteral("Secret");
    }
    void refusedLogins() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        const QString pw = password;
        showWindow();
        QVERIFY(!logIn(name, pw));
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{QStringLiteral("您输入的用户或密码不正确,请重新输入!\r\n还有9机会!")});
        QCOMPARE(m_window->failedAttempts(), 1);
        QCOMPARE(user()->text(), name);  // the typed texts stay
        QVERIFY(this->password()->hasFocus());
        QCOMPARE(this->password()->selectedText(), this->password()->text());
    }

    void namesWithQuotesAndSemicolonsAreJustCharacters() {
        QVERIFY(AdminAccounts(m_db->db())
                    .create(testsupport::kManager, QStringLiteral("O'Brien; Ltd"),
                            QStringLiteral("pw")));
        showWindow();
        QVERIFY(logIn(QStringLiteral("O'Brien; Ltd"), QStringLiteral("pw")));
    }

    void aNameOnTwoAccountsNeverLogsIn() {
        QVERIFY(
            AdminAccounts(m_db->db())
                .create(testsupport::kManager, QStringLiteral("admin"), QStringLiteral("Secret")));
        showWindow();
        QVERIFY(!logIn(QStringLiteral("admin"), QStringLiteral("Secret")));
    }

    void countdownThenTheTenthFailureEndsTheProgram() {
        showWindow();
        for (int i = 1; i <= 9; ++i) {
            QVERIFY(!logIn(QStringLiteral("admin"), QStringLiteral("wrong")));
            QCOMPARE(
                DialogSeam::shownTexts().last(),
                QStringLiteral("您输入的用户或密码不正确,请重新输入!\r\n还有%1机会!").arg(10 - i));
        }
        QCOMPARE(testsupport::processRecord().exits, 0);
        QVERIFY(!logIn(QStringLiteral("admin"), QStringLiteral("wrong")));
        QCOMPARE(DialogSeam::shownTexts().last(),
                 QStringLiteral("连续10没输入正确的用户名或密码,请重新开启程序运行,"
                                "若在次无法成功登入,请与管理员联系!"));
        QCOMPARE(testsupport::processRecord().exits, 1);
    }

    void aClearTextPasswordIsUpgradedOnItsFirstLogin() {
        m_db->insert(QStringLiteral("管理员信息"),
                     {{QStringLiteral("名称"), QStringLiteral("old")},
                      {QStringLiteral("密码"), QStringLiteral("abcde")}});
        showWindow();
        QVERIFY(!logIn(QStringLiteral("old"), QStringLiteral("ABCDE")));
        QCOMPARE(m_db->scalar(QStringLiteral("select {密码} from {管理员信息} where {名称} = ?"),
                              {QStringLiteral("old")})
                     .toString(),
                 QStringLiteral("abcde"));
        QVERIFY(logIn(QStringLiteral("old"), QStringLiteral("abcde")));
        const QString stored =
            m_db->scalar(QStringLiteral("select {密码} from {管理员信息} where {名称} = ?"),
                         {QStringLiteral("old")})
                .toString();
        QVERIFY(passwords::isHash(stored));
        QVERIFY(passwords::verify(stored, QStringLiteral("abcde")));
        QCOMPARE(
            AdminAccounts(m_db->db()).check(QStringLiteral("old"), QStringLiteral("abcde")).check,
            AdminAccounts::Check::Accepted);
    }

    // Hashing can fail (no memory for it): the clear-text row must not be overwritten with
    // nothing, the clerk still logs in and hears once that the password was not upgraded.
    void aFailedUpgradeKeepsTheOldPasswordAndSaysSo() {
        m_db->insert(QStringLiteral("管理员信息"),
                     {{QStringLiteral("名称"), QStringLiteral("old")},
                      {QStringLiteral("密码"), QStringLiteral("abcde")}});
        showWindow();
        passwords::failHashingForTests(true);
        const bool loggedIn = logIn(QStringLiteral("old"), QStringLiteral("abcde"));
        passwords::failHashingForTests(false);
        QVERIFY(loggedIn);
        QCOMPARE(LoginActor().name, QStringLiteral("old"));
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{AdminAccounts::kNotUpgradedMessage.arg(msg::kCannotHashPassword)});
        QCOMPARE(m_db->scalar(QStringLiteral("select {密码} from {管理员信息} where {名称} = ?"),
                              {QStringLiteral("old")})
                     .toString(),
                 QStringLiteral("abcde"));

        // The next login upgrades it after all, without a word.
        DialogSeam::clear();
        m_window.reset();
        showWindow();
        QVERIFY(logIn(QStringLiteral("old"), QStringLiteral("abcde")));
        QVERIFY(DialogSeam::shown().isEmpty());
        QVERIFY(passwords::isHash(
            m_db->scalar(QStringLiteral("select {密码} from {管理员信息} where {名称} = ?"),
                         {QStringLiteral("old")})
                .toString()));
    }

    // Enter pressed again while the connection is still being waited for (the keychain, a
    // slow server) must not run a second login and open a second main window.
    void furtherEnterWhileWaitingIsIgnored() {
        showWindow();
        user()->setText(QStringLiteral("admin"));
        password()->setText(QStringLiteral("Secret"));
        QSignalSpy spy(m_window.get(), &LoginWindow::loggedIn);
        resetCurrentDb();
        int opened = 0;
        setDatabaseOpener([&]() -> std::unique_ptr<Database> {
            if (++opened == 1) QTest::keyClick(password(), Qt::Key_Return);
            return m_db->openSecondConnection();
        });
        QTest::keyClick(password(), Qt::Key_Return);
        setDatabaseOpener({});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(opened, 1);
    }

    // The first-administrator window was opened on an empty table; meanwhile another desk made
    // an account. Nothing is added, the clerk hears why and goes on to the login.
    void firstAdministratorIsNotAddedOnceAnotherDeskMadeOne() {
        QVERIFY(m_db->exec(QStringLiteral("delete from {管理员信息}")));
        FirstAdminDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto otherDesk = m_db->openSecondConnection();
        QVERIFY(AdminAccounts(*otherDesk)
                    .create(testsupport::kManager, QStringLiteral("other"), QStringLiteral("x")));

        dialog.findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("mine"));
        dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("p"));
        dialog.findChild<QLineEdit*>(QStringLiteral("txtRepeat"))->setText(QStringLiteral("p"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdSave")),
                          Qt::LeftButton);
        QCOMPARE(DialogSeam::shownTexts(), QStringList{FirstAdminDialog::kAdministratorExists});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from {管理员信息}")).toInt(), 1);
        QCOMPARE(m_db->scalar(QStringLiteral("select {名称} from {管理员信息}")).toString(),
                 QStringLiteral("other"));

        // On an empty table it is added, hashed.
        QVERIFY(m_db->exec(QStringLiteral("delete from {管理员信息}")));
        const Result<bool> created =
            AdminAccounts(m_db->db()).createFirst(QStringLiteral("店长"), QStringLiteral("p"));
        QVERIFY(created && *created);
        QVERIFY(passwords::isHash(
            m_db->scalar(QStringLiteral("select {密码} from {管理员信息}")).toString()));
    }

    void focusStartsWhereTheClerkTypesNext() {
        showWindow();
        QTRY_VERIFY(user()->hasFocus());
        m_window.reset();
        showWindow(QStringLiteral("admin"));
        QTRY_VERIFY(password()->hasFocus());
    }

    void enterLogsInOnlyFromThePasswordBox() {
        showWindow();
        user()->setText(QStringLiteral("admin"));
        password()->setText(QStringLiteral("wrong"));
        user()->setFocus();
        QTest::keyClick(user(), Qt::Key_Return);
        QCOMPARE(m_window->failedAttempts(), 0);
        QVERIFY(DialogSeam::shown().isEmpty());
        QTest::keyClick(password(), Qt::Key_Return);
        QCOMPARE(m_window->failedAttempts(), 1);
    }

    void escapeEndsTheProgram() {
        showWindow();
        QTest::keyClick(user(), Qt::Key_Escape);
        QCOMPARE(testsupport::processRecord().exits, 1);
        QVERIFY(LoginActor().name.isEmpty());
    }

    void aDatabaseErrorIsShownAndNotCounted() {
        showWindow();
        QVERIFY(m_db->exec(QStringLiteral("drop table {管理员信息}")));
        QVERIFY(!logIn(QStringLiteral("admin"), QStringLiteral("Secret")));
        QCOMPARE(m_window->failedAttempts(), 0);
        QCOMPARE(DialogSeam::shown().size(), 1);
        QVERIFY(DialogSeam::shownTexts().first().contains(QStringLiteral("管理员信息")));
    }
};

QTEST_MAIN(TestLogin)
#include "TestLogin.moc"
