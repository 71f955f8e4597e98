#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "data/Database.h"
#include "gui/browse/UsrCombo.h"
#include "gui/support/Controls.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "support/TestDatabase.h"

namespace {

const QString kRefused = QStringLiteral("必须选中数据,不可以写入!");

// A host window: the lookup combo between two text boxes, in that tab order.
struct Host {
    QWidget window;
    QLineEdit* before = nullptr;
    UsrCombo* combo = nullptr;
    QLineEdit* after = nullptr;

    explicit Host(const QString& source) {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        combo = new UsrCombo(&window);
        combo->setObjectName(QStringLiteral("Text3"));
        combo->setDataSource(source);
        after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("after"));
        layout->addWidget(before);
        layout->addWidget(combo);
        layout->addWidget(after);
    }

    bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

}  // namespace

class TestUsrCombo : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    void addCustomerWithType(const QVariant& memberType) {
        m_db->insert(QStringLiteral("客户信息"),
                     {{QStringLiteral("客户名称"), QStringLiteral("客户")},
                      {QStringLiteral("会员类型"), memberType}});
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }

    void init() {
        DialogSeam::clear();
        m_db = std::make_unique<TestDatabase>();
    }

    void cleanup() { m_db.reset(); }

    void listFilledOnceWhenShown() {
        for (const QVariant& v :
             {QVariant(QStringLiteral("金卡")), QVariant(), QVariant(QString("")),
              QVariant(QStringLiteral("金卡")), QVariant(QStringLiteral("普通"))})
            addCustomerWithType(v);
        Host host(QStringLiteral("select {会员类型} from {客户信息} order by {ID}"));
        QVERIFY(host.combo->entries().isEmpty());  // nothing before it is shown
        QVERIFY(host.show());
        // NULL and empty skipped, duplicates kept, in the query's order.
        QCOMPARE(host.combo->entries(), (QStringList{"金卡", "金卡", "普通"}));
        QCOMPARE(host.combo->text(), QString());

        addCustomerWithType(QStringLiteral("银卡"));
        host.window.hide();
        QVERIFY(host.show());
        QCOMPARE(host.combo->entries().size(), 3);
        QVERIFY(host.combo->DataShow());
        QCOMPARE(host.combo->entries().size(), 4);
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void checkOnLeaving_data() {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passes");
        const QStringList types{"金卡会员", "普通"};
        QTest::newRow("whole entry") << types << "金卡会员" << true;
        QTest::newRow("empty") << types << "" << true;
        QTest::newRow("part of an entry") << types << "卡会" << false;
        QTest::newRow("start of an entry") << types << "金卡" << false;
        QTest::newRow("across two entries") << types << "金卡会员|普通" << false;
        QTest::newRow("entry with a blank added") << types << "普通 " << false;
        QTest::newRow("not listed") << types << "钻石" << false;
        QTest::newRow("empty list, text") << QStringList{} << "普通" << false;
        QTest::newRow("empty list, empty text") << QStringList{} << "" << true;
    }

    void checkOnLeaving() {
        QFETCH(QStringList, types);
        QFETCH(QString, typed);
        QFETCH(bool, passes);
        for (const QString& t : types) m_db->addMemberType(t, 1.0);
        Host host(QStringLiteral("select {会员类型名称} from {会员类型信息} order by {ID}"));
        QVERIFY(host.show());
        QSignalSpy passed(host.combo, &UsrCombo::NoDataOpenForm);
        host.combo->setFocus(Qt::TabFocusReason);
        QVERIFY(host.combo->combo()->hasFocus());
        // The host may set any text; only leaving checks it.
        host.combo->setText(typed);
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        host.after->setFocus(Qt::TabFocusReason);
        if (passes) {
            QVERIFY(DialogSeam::shownTexts().isEmpty());
            QCOMPARE(passed.count(), 1);
            QVERIFY(host.after->hasFocus());
        } else {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{kRefused});
            QCOMPARE(DialogSeam::shown().first().style, msgstyle::kInformation);
            QCOMPARE(passed.count(), 0);
            QVERIFY(host.combo->combo()->hasFocus());
            QCOMPARE(host.combo->text(), typed);  // left for the clerk to correct
        }
    }

    void typedTextIsChecked() {
        m_db->addMemberType(QStringLiteral("Gold"), 0.8);
        Host host(QStringLiteral("select {会员类型名称} from {会员类型信息}"));
        QVERIFY(host.show());
        host.combo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(host.combo->combo(), QStringLiteral("Go"));
        QCOMPARE(host.combo->text(),
                 QStringLiteral("Go"));  // no completion behind the clerk's back
        QTest::keyClick(host.combo->combo(), Qt::Key_Tab);
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kRefused});
        QVERIFY(host.combo->combo()->hasFocus());
        DialogSeam::clear();
        QTest::keyClicks(host.combo->combo(), QStringLiteral("ld"));
        QTest::keyClick(host.combo->combo(), Qt::Key_Tab);
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QVERIFY(host.after->hasFocus());
        QCOMPARE(host.combo->text(), QStringLiteral("Gold"));
    }

    // Alt+Down opens the list to choose from: that is no leaving, whatever was typed before it.
    // A part entry still never reaches a save.
    void altDownAfterAPartEntryOpensTheList() {
        m_db->addMemberType(QStringLiteral("金卡会员"), 0.8);
        m_db->addMemberType(QStringLiteral("普通"), 1.0);
        Host host(QStringLiteral("select {会员类型名称} from {会员类型信息} order by {ID}"));
        QVERIFY(host.show());
        host.combo->setFocus(Qt::TabFocusReason);
        QComboBox* combo = host.combo->combo();
        controls::commitText(QStringLiteral("金卡"));  // as pinyin through an input method
        QCOMPARE(host.combo->text(), QStringLiteral("金卡"));
        auto altDown = [combo] {
            // As a keyboard sends it: Alt pressed first, on its own.
            QTest::sendKeyEvent(QTest::Press, combo, Qt::Key_Alt, QString(), Qt::NoModifier);
            QTest::keyPress(combo, Qt::Key_Down, Qt::AltModifier);
            QTest::keyRelease(combo, Qt::Key_Down, Qt::AltModifier);
            QTest::sendKeyEvent(QTest::Release, combo, Qt::Key_Alt, QString(), Qt::AltModifier);
            return QTest::qWaitFor([combo] { return combo->view()->isVisible(); });
        };
        QVERIFY(altDown());
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY(!combo->view()->isVisible());
        QCOMPARE(host.combo->text(), QStringLiteral("金卡"));
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QVERIFY(!UsrCombo::checkAll(&host.window));  // what a save runs
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kRefused});
        DialogSeam::clear();

        // The entry chosen from the list is taken when the focus goes on.
        QVERIFY(altDown());
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QTRY_VERIFY(!combo->view()->isVisible());
        QCOMPARE(host.combo->text(), QStringLiteral("普通"));
        QTest::keyClick(combo, Qt::Key_Tab);
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QVERIFY(host.after->hasFocus());
    }

    void enterMovesToTheNextControl() {
        m_db->addMemberType(QStringLiteral("普通"), 1.0);
        Host host(QStringLiteral("select {会员类型名称} from {会员类型信息}"));
        QVERIFY(host.show());
        host.combo->setFocus(Qt::TabFocusReason);
        host.combo->setText(QStringLiteral("普通"));
        QTest::keyClick(host.combo->combo(), Qt::Key_Return);
        QVERIFY(host.after->hasFocus());
        QVERIFY(DialogSeam::shownTexts().isEmpty());

        // Enter with a refused text: the check still holds the focus.
        host.combo->setFocus(Qt::TabFocusReason);
        host.combo->setText(QStringLiteral("普"));
        QTest::keyClick(host.combo->combo(), Qt::Key_Enter);
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kRefused});
        QVERIFY(host.combo->combo()->hasFocus());
    }

    void failingQueryLeavesTheComboUsable() {
        Host host(QStringLiteral("select {别名} from {无此表}"));
        QVERIFY(host.show());
        QCOMPARE(DialogSeam::shownTexts().size(), 1);
        QCOMPARE(
            DialogSeam::shownTexts().first(),
            m_db->db().OpenRecordset(QStringLiteral("select {别名} from {无此表}")).failure().text);
        QVERIFY(DialogSeam::shownTexts().first().contains(QStringLiteral("无此表")));
        QVERIFY(host.combo->entries().isEmpty());
        QVERIFY(host.combo->isEnabled());
        host.combo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(host.combo->combo(), QStringLiteral("abc"));
        QCOMPARE(host.combo->text(), QStringLiteral("abc"));
        DialogSeam::clear();
        host.combo->setText(QString());
        host.after->setFocus(Qt::TabFocusReason);
        QVERIFY(host.after->hasFocus());
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void textDataShowTakesTheFirstValue() {
        m_db->addMemberType(QStringLiteral("金卡"), 0.8);
        m_db->addMemberType(QStringLiteral("普通"), 1.0);
        Host host(QStringLiteral("select {会员类型名称} from {会员类型信息} order by {ID}"));
        QVERIFY(host.combo->TextDataShow());
        QCOMPARE(host.combo->text(), QStringLiteral("金卡"));
        QVERIFY(host.combo->entries().isEmpty());
    }
};

QTEST_MAIN(TestUsrCombo)
#include "TestUsrCombo.moc"
