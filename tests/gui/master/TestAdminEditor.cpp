#include <QLineEdit>
#include <QTest>

#include "EditorDriver.h"
#include "data/Database.h"
#include "gui/master/AdminEditor.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "shell/AdminAccounts.h"
#include "support/TestDatabase.h"
#include "util/PasswordHash.h"

using namespace editordriver;

namespace {
const QString kRequired = QStringLiteral("必填项,不允许为空!");
const QString kAddAnother = QStringLiteral("新增记录成功,是否继续新增?");
}  // namespace

class TestAdminEditor : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;

    int accountCount() { return m_db->scalar("select count(*) from {管理员信息}").toInt(); }
    QString storedPassword(qint64 id) {
        return m_db->scalar("select {密码} from {管理员信息} where {ID} = ?", {id}).toString();
    }
    AdminAccounts::Check login(const QString& name, const QString& password) {
        return AdminAccounts(m_db->db()).check(name, password).check;
    }
    qint64 addAccount(const QString& name, const QString& password) {
        return m_db->insert("管理员信息", {{"名称", name}, {"密码", passwords::hash(password)}});
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() { m_db = freshShop(); }
    void cleanup() { m_db.reset(); }

    void passwordIsMaskedAndDeleteNeverShows_data() {
        QTest::addColumn<bool>("editMode");
        QTest::newRow("add mode") << false;
        QTest::newRow("edit mode") << true;
    }
    void passwordIsMaskedAndDeleteNeverShows() {
        QFETCH(bool, editMode);
        const qint64 id = addAccount("admin", "secret");
        auto e = editMode ? open<AdminEditor>(id) : open<AdminEditor>();
        QCOMPARE(e->objectName(), QStringLiteral("frm管理员Edit"));
        QCOMPARE(controls::find<QLineEdit>(e.get(), "Text3")->echoMode(), QLineEdit::Password);
        QVERIFY(button(e.get(), "cmdDelData")->isHidden());
        QCOMPARE(button(e.get(), "cmdSave")->isEnabled(), editMode);
        e->cmdDelData_Click();
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QCOMPARE(accountCount(), 1);
        QVERIFY(e->isVisible());
    }

    void addStoresAHash_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(msgstyle::kYes);
        QTest::newRow("no") << int(msgstyle::kNo);
    }
    void addStoresAHash() {
        QFETCH(int, answer);
        auto e = open<AdminEditor>();
        QCOMPARE(e->windowTitle(), QStringLiteral("管理员信息编辑"));
        type(e.get(), "Text2", " O'Brien; Ltd ");
        type(e.get(), "Text3", " pa'ss;1 ");
        DialogSeam::queueAnswer(answer);
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kAddAnother});
        const qint64 id = m_db->scalar("select max({ID}) from {管理员信息}").toLongLong();
        QCOMPARE(m_db->scalar("select {名称} from {管理员信息} where {ID} = ?", {id}).toString(),
                 QStringLiteral("O'Brien; Ltd"));
        QVERIFY(passwords::isHash(storedPassword(id)));
        QVERIFY(!storedPassword(id).contains("pa'ss;1"));
        QCOMPARE(login("O'Brien; Ltd", "pa'ss;1"), AdminAccounts::Check::Accepted);
        QCOMPARE(e->isVisible(), answer == msgstyle::kYes);
        if (answer == msgstyle::kYes)
            QVERIFY(textOf(e.get(), "Text2").isEmpty() && textOf(e.get(), "Text3").isEmpty());
    }

    // A new account is a clerk unless the manager chooses otherwise; the role is changed in
    // the editor as well, and a text that is neither role is refused before anything is stored.
    void roleOfTheAccount_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");  // empty: refused, nothing stored
        QTest::newRow("left alone") << ""
                                    << "店员";
        QTest::newRow("店长 chosen") << "店长"
                                     << "店长";
        QTest::newRow("店员 chosen") << "店员"
                                     << "店员";
        QTest::newRow("neither") << "经理"
                                 << "";
    }
    void roleOfTheAccount() {
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        auto e = open<AdminEditor>();
        type(e.get(), "Text2", "王五");
        type(e.get(), "Text3", "pw");
        if (!chosen.isEmpty()) type(e.get(), "Combo1", chosen);
        DialogSeam::queueAnswer(msgstyle::kNo);
        e->cmdAddNew_Click();
        const QVariant role =
            m_db->scalar("select {角色} from {管理员信息} where {名称} = ?", {"王五"});
        if (stored.isEmpty()) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{"角色只能是“店长”或“店员”!"});
            QCOMPARE(accountCount(), 0);
            return;
        }
        QCOMPARE(role.toString(), stored);

        // Back in the editor on that account, the role shows and changes.
        const qint64 id =
            m_db->scalar("select {ID} from {管理员信息} where {名称} = ?", {"王五"}).toLongLong();
        addAccount("店长甲", "x");  // a manager stays whatever this account becomes
        m_db->exec("update {管理员信息} set {角色} = ? where {名称} = ?", {"店长", "店长甲"});
        DialogSeam::clear();
        auto again = open<AdminEditor>(id);
        QCOMPARE(textOf(again.get(), "Combo1"), stored);
        const QString other = stored == "店长" ? "店员" : "店长";
        type(again.get(), "Combo1", other);
        again->cmdSave_Click();
        QCOMPARE(m_db->scalar("select {角色} from {管理员信息} where {ID} = ?", {id}).toString(),
                 other);
    }

    void requiredFieldOrder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reported");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Text2";
        QTest::newRow("password empty") << "admin"
                                        << ""
                                        << "Text3";
    }
    void requiredFieldOrder() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, reported);
        auto e = open<AdminEditor>();
        type(e.get(), "Text2", name);
        type(e.get(), "Text3", password);
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kRequired});
        QCOMPARE(focusedControl(e.get()), reported);
        QCOMPARE(accountCount(), 0);
    }

    void editShowsNoPassword() {
        const qint64 id = addAccount("admin", "secret");
        auto e = open<AdminEditor>(id);
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("admin"));
        QCOMPARE(textOf(e.get(), "Text3"), QString());
    }

    void emptyPasswordKeepsTheStoredOne() {
        const qint64 id = addAccount("admin", "secret");
        const QString before = storedPassword(id);
        auto e = open<AdminEditor>(id);
        type(e.get(), "Text2", "boss");
        e->cmdSave_Click();
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QVERIFY(!e->isVisible());
        QCOMPARE(storedPassword(id), before);
        QCOMPARE(login("boss", "secret"), AdminAccounts::Check::Accepted);
    }

    void changedPasswordIsAcceptedByTheLogin() {
        const qint64 id = addAccount("admin", "secret");
        auto e = open<AdminEditor>(id);
        type(e.get(), "Text3", "n3w-Pass");
        e->cmdSave_Click();
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QVERIFY(passwords::isHash(storedPassword(id)));
        QVERIFY(!storedPassword(id).contains("n3w-Pass"));
        QCOMPARE(login("admin", "n3w-Pass"), AdminAccounts::Check::Accepted);
        QCOMPARE(login("admin", "secret"), AdminAccounts::Check::Refused);
    }

    void addInEditModeNeedsAPassword() {
        const qint64 id = addAccount("admin", "secret");
        auto e = open<AdminEditor>(id);
        type(e.get(), "Text2", "second");
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kRequired});
        QCOMPARE(focusedControl(e.get()), QStringLiteral("Text3"));
        QCOMPARE(accountCount(), 1);

        DialogSeam::clear();
        type(e.get(), "Text3", "other");
        DialogSeam::queueAnswer(msgstyle::kNo);
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kAddAnother});
        QCOMPARE(accountCount(), 2);
        QCOMPARE(login("second", "other"), AdminAccounts::Check::Accepted);
        QCOMPARE(login("admin", "secret"), AdminAccounts::Check::Accepted);
    }

    void nullColumnLoadsEmpty() {
        const qint64 id = m_db->insert("管理员信息", {{"密码", passwords::hash("x")}});
        auto e = open<AdminEditor>(id);
        QCOMPARE(textOf(e.get(), "Text2"), QString());
    }
};

QTEST_MAIN(TestAdminEditor)
#include "TestAdminEditor.moc"
