#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "audit/AuditLog.h"
#include "data/Database.h"
#include "gui/shell/LoginWindow.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Screens.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"
#include "shell/AdminAccounts.h"
#include "shell/Session.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "util/Messages.h"

namespace {

const QString kPassword = QStringLiteral("Secret");

// Types the account into the login window as a clerk does and confirms with Enter.
void typeLogin(QWidget* window, const QString& name) {
    auto* user = window->findChild<QLineEdit*>(QStringLiteral("txtUser"));
    auto* password = window->findChild<QLineEdit*>(QStringLiteral("txtPws"));
    user->setFocus();
    user->selectAll();
    QTest::keyClicks(user, name);
    QTest::keyClick(user, Qt::Key_Tab);
    QTest::keyClicks(password, kPassword);
    QTest::keyClick(password, Qt::Key_Return);
}

// The menu items only a manager may use, and some a clerk uses every day.
const QStringList kManagerItems = {QStringLiteral("mnuglyxxEdit"), QStringLiteral("mnuglyxxManage"),
                                   QStringLiteral("mnuRestore"),   QStringLiteral("mnuAuditLog"),
                                   QStringLiteral("mnuclxxEdit"),  QStringLiteral("mnuhylxxxEdit")};
const QStringList kDeskItems = {QStringLiteral("mnuBackup"),     QStringLiteral("mnukhxxEdit"),
                                QStringLiteral("mnuclxxManage"), QStringLiteral("mnuhylxxxManage"),
                                QStringLiteral("mnuqczlxxEdit"), QStringLiteral("mnuydEdit"),
                                QStringLiteral("mnu_LoginAgain")};

}  // namespace

class TestRoleWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QDialog> m_carEditor;

    void logInThroughTheWindow(const QString& name) {
        LoginWindow login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        typeLogin(&login, name);
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

    // Whether the main window's items and an open editor's delete button show `manager`'s
    // rights: enabled for a manager, disabled with the reason for a clerk.
    void expectRights(MainWindow& window, QWidget* editor, bool manager) {
        // Adding a car (with its tariffs) is a manager's; the car editor opened for that says so.
        auto* addCar = m_carEditor->findChild<QPushButton*>(QStringLiteral("cmdAddNew"));
        QCOMPARE(addCar->isEnabled(), manager);
        QCOMPARE(addCar->toolTip() == msg::kManagerOnly, !manager);
        for (const QString& name : kManagerItems) {
            QAction* a = window.findChild<QAction*>(name);
            QVERIFY2(a, qPrintable(name));
            QVERIFY2(a->isEnabled() == manager, qPrintable(name));
            QCOMPARE(a->toolTip() == msg::kManagerOnly, !manager);
        }
        for (const QString& name : kDeskItems)
            QVERIFY2(window.findChild<QAction*>(name)->isEnabled(), qPrintable(name));
        auto* remove = editor->findChild<QPushButton*>(QStringLiteral("cmdDelData"));
        QCOMPARE(remove->isEnabled(), manager);
        QCOMPARE(remove->toolTip() == msg::kManagerOnly, !manager);
        const QString role =
            manager ? QStringLiteral("admin(店长)") : QStringLiteral("clerk(店员)");
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblStatusUser"))->text(),
                 QStringLiteral("管理员:") + role);
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerAllScreens();
    }

    void init() {
        m_db = std::make_unique<TestDatabase>();
        AdminAccounts accounts(m_db->db());
        const Result<bool> first = accounts.createFirst(QStringLiteral("admin"), kPassword);
        QVERIFY(first && *first);
        QVERIFY(accounts.create(testsupport::kManager, QStringLiteral("clerk"), kPassword,
                                Role::Clerk));
        DialogSeam::clear();
        testsupport::processRecord() = {};
    }
    void cleanup() {
        m_carEditor.reset();
        m_db.reset();
    }

    // A clerk's login shows the manager's items and buttons disabled, with the reason; 重新登陆
    // as the manager enables them at once, in the window that stayed open too.
    void reloginSwitchesTheRoleEverywhere() {
        logInThroughTheWindow(QStringLiteral("clerk"));
        QCOMPARE(LoginActor().role, Role::Clerk);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A customer's editor on a stored customer, and one adding a new customer, whose delete
        // is off for everyone.
        m_db->addMemberType(QStringLiteral("普通"), 1.0);
        const qint64 customer = m_db->addCustomer(
            QStringLiteral("张三"), QStringLiteral("110101199001011234"), QStringLiteral("普通"));
        std::unique_ptr<QDialog> editor(
            ScreenRegistry::createEditor(screens::kCustomerEditor, &window));
        setRecordCondition(editor.get(), customer);
        editor->show();
        m_carEditor.reset(ScreenRegistry::createEditor(screens::kCarEditor, nullptr));
        std::unique_ptr<QDialog> adding(
            ScreenRegistry::createEditor(screens::kCustomerEditor, &window));
        adding->show();
        auto* addingDelete = adding->findChild<QPushButton*>(QStringLiteral("cmdDelData"));
        expectRights(window, editor.get(), false);
        QVERIFY(!addingDelete->isEnabled());

        testsupport::whenModalShown(
            [](QWidget* login) { typeLogin(login, QStringLiteral("admin")); });
        window.findChild<QAction*>(QStringLiteral("mnu_LoginAgain"))->trigger();
        QCOMPARE(LoginActor().name, QStringLiteral("admin"));
        QCOMPARE(LoginActor().role, Role::Manager);
        QCOMPARE(testsupport::processRecord().exits, 0);
        expectRights(window, editor.get(), true);
        QVERIFY(!addingDelete->isEnabled());

        // And back to the clerk.
        testsupport::whenModalShown(
            [](QWidget* login) { typeLogin(login, QStringLiteral("clerk")); });
        window.findChild<QAction*>(QStringLiteral("mnu_LoginAgain"))->trigger();
        expectRights(window, editor.get(), false);
        QVERIFY(DialogSeam::shown().isEmpty());
    }

    // The trail does not open for a clerk however it is asked for: the refusal is shown and
    // logged.
    void aClerkCannotOpenTheTrail() {
        logInThroughTheWindow(QStringLiteral("clerk"));
        MainWindow window;
        QVERIFY(!window.showList(screens::kAuditList));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{msg::kManagerOnly});
        QCOMPARE(m_db->scalar(QStringLiteral("select {操作} from {操作日志} order by {ID} desc"))
                     .toString(),
                 AuditLog::kRefused);
        setLoginActor(testsupport::kManager);
        QVERIFY(window.showList(screens::kAuditList));
    }
};

QTEST_MAIN(TestRoleWindows)
#include "TestRoleWindows.moc"
