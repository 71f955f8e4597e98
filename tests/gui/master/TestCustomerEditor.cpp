#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include "EditorDriver.h"
#include "data/Database.h"
#include "gui/master/CustomerEditor.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "support/TestDatabase.h"

using namespace editordriver;

namespace {

const QString kRequired = QStringLiteral("必填项,不允许为空!");
const QString kAddAnother = QStringLiteral("新增记录成功,是否继续新增?");

// Inputs in column order of the table, with their columns.
const QList<QPair<QString, QString>> kInputs = {
    {"Text2", "客户名称"}, {"Text3", "性别"},      {"Text4", "年龄"}, {"Text5", "身份证号"},
    {"Text6", "电话"},     {"Text7", "工作单位"},  {"Text8", "地址"}, {"Text9", "邮编"},
    {"Text10", "EMAIL"},   {"Text11", "会员类型"},
};

void fillCustomer(QWidget* e) {
    type(e, "Text2", "张三");
    type(e, "Text3", "女");
    type(e, "Text4", "30");
    type(e, "Text5", "110101199001011234");
    type(e, "Text6", "13800000000");
    type(e, "Text7", "O'Brien; Ltd");
    type(e, "Text8", "北京");
    type(e, "Text9", "100000");
    type(e, "Text10", "z@example.com");
    type(e, "Text11", "金卡");
}

}  // namespace

class TestCustomerEditor : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;

    int customerCount() { return m_db->scalar("select count(*) from {客户信息}").toInt(); }
    QVariant column(const QString& col) {
        return m_db->scalar(QStringLiteral("select {%1} from {客户信息} where {ID} = "
                                           "(select max({ID}) from {客户信息})")
                                .arg(col));
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() {
        m_db = freshShop();
        m_db->addMemberType("金卡", 0.8);
        m_db->addMemberType("普通", 1);
    }
    void cleanup() { m_db.reset(); }

    void addModeStartsEmpty() {
        auto e = open<CustomerEditor>();
        QCOMPARE(e->objectName(), QStringLiteral("frm客户信息Edit"));
        QCOMPARE(e->windowTitle(), QStringLiteral("客户信息编辑"));
        for (const auto& [name, col] : kInputs)
            QVERIFY2(textOf(e.get(), name).isEmpty(), qPrintable(name));
        auto* memberType = e->findChild<UsrCombo*>("Text11");
        QVERIFY(memberType);
        QCOMPARE(memberType->entries(), (QStringList{"金卡", "普通"}));
        QVERIFY(!button(e.get(), "cmdSave")->isEnabled());
        QVERIFY(!button(e.get(), "cmdDelData")->isEnabled());
    }

    void addAsksToContinue_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(msgstyle::kYes);
        QTest::newRow("no") << int(msgstyle::kNo);
    }
    void addAsksToContinue() {
        QFETCH(int, answer);
        m_db->addCustomer("张三", "110101199001011234", "普通");  // an id card may repeat
        auto e = open<CustomerEditor>();
        fillCustomer(e.get());
        type(e.get(), "Text2", "  O'Brien; \"Ltd\"  ");
        type(e.get(), "Text3", QString());
        type(e.get(), "Text4", "三十");
        DialogSeam::queueAnswer(answer);
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kAddAnother});
        QCOMPARE(customerCount(), 2);
        QCOMPARE(column("客户名称").toString(), QStringLiteral("O'Brien; \"Ltd\""));
        QCOMPARE(column("工作单位").toString(), QStringLiteral("O'Brien; Ltd"));
        QCOMPARE(column("年龄").toString(), QStringLiteral("三十"));
        QCOMPARE(column("会员类型").toString(), QStringLiteral("金卡"));
        const QVariant sex = column("性别");
        QVERIFY(!sex.isNull());
        QCOMPARE(sex.toString(), QString());
        QCOMPARE(e->isVisible(), answer == msgstyle::kYes);
        if (answer == msgstyle::kYes) {
            QVERIFY(textOf(e.get(), "Text11").isEmpty());
            QVERIFY(textOf(e.get(), "Text2").isEmpty());
        }
    }

    // The member type combo was created first, then the sex drop-down, then the text boxes.
    void requiredFieldOrder_data() {
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QString>("reported");
        QTest::newRow("member type before name") << QStringList{"Text2", "Text11"} << "Text11";
        QTest::newRow("name before id card") << QStringList{"Text5", "Text2"} << "Text2";
        QTest::newRow("id card before telephone") << QStringList{"Text6", "Text5"} << "Text5";
        QTest::newRow("optional inputs")
            << QStringList{"Text3", "Text4", "Text7", "Text8", "Text9", "Text10", "Text6"}
            << "Text6";
    }
    void requiredFieldOrder() {
        QFETCH(QStringList, emptied);
        QFETCH(QString, reported);
        auto e = open<CustomerEditor>();
        fillCustomer(e.get());
        for (const QString& name : emptied) type(e.get(), name, QString());
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kRequired});
        QCOMPARE(focusedControl(e.get()), reported);
        QCOMPARE(customerCount(), 0);
    }

    void editLoadsAndSaves() {
        const qint64 id = m_db->addCustomer("李四", "220101", "普通");
        auto e = open<CustomerEditor>(id);
        QCOMPARE(e->windowTitle(), QStringLiteral("当前编辑记录  ID=%1").arg(id));
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("李四"));
        QCOMPARE(textOf(e.get(), "Text3"), QStringLiteral("男"));
        QCOMPARE(textOf(e.get(), "Text5"), QStringLiteral("220101"));
        QCOMPARE(textOf(e.get(), "Text11"), QStringLiteral("普通"));
        // Columns the row leaves NULL show as empty boxes.
        for (const char* name : {"Text7", "Text8", "Text9", "Text10"})
            QVERIFY2(textOf(e.get(), name).isEmpty(), name);

        type(e.get(), "Text11", "金卡");
        type(e.get(), "Text8", "O'Brien; Ltd");
        e->cmdSave_Click();
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QVERIFY(!e->isVisible());
        QCOMPARE(column("会员类型").toString(), QStringLiteral("金卡"));
        QCOMPARE(column("地址").toString(), QStringLiteral("O'Brien; Ltd"));
        QCOMPARE(customerCount(), 1);
    }

    void missingRecordKeepsInitialTexts() {
        auto e = open<CustomerEditor>(99);
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("客户名称"));
        QCOMPARE(textOf(e.get(), "Text3"), QStringLiteral("男"));
        QCOMPARE(textOf(e.get(), "Text10"), QStringLiteral("EMAIL"));
        QCOMPARE(textOf(e.get(), "Text11"), QString());
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    // "禁止租车" is stored as the mark the rental checks read; a barred customer needs a reason.
    void barredCustomer_data() {
        QTest::addColumn<bool>("barred");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("barred with a reason") << true << "拖欠租金" << QString();
        QTest::newRow("barred without a reason")
            << true << "  " << QStringLiteral("请填写禁止租车的原因!");
        QTest::newRow("not barred") << false << "" << QString();
    }
    void barredCustomer() {
        QFETCH(bool, barred);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        const qint64 id = m_db->addCustomer("张三", "110101199001011234", "金卡");
        auto e = open<CustomerEditor>(id);
        auto* box = e->findChild<QCheckBox*>(QStringLiteral("chkBarred"));
        QVERIFY(box);
        QVERIFY(!box->isChecked());
        box->setChecked(barred);
        type(e.get(), "txtBarReason", reason);
        e->cmdSave_Click();
        if (!message.isEmpty()) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{message});
            QCOMPARE(focusedControl(e.get()), QStringLiteral("txtBarReason"));
            QVERIFY(column("禁止租车").toString().isEmpty());
            return;
        }
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QCOMPARE(column("禁止租车").toString(), barred ? QStringLiteral("是") : QString());
        QCOMPARE(column("禁租原因").toString(), reason);

        // Opened again, the box shows the mark.
        auto again = open<CustomerEditor>(id);
        QCOMPARE(again->findChild<QCheckBox*>(QStringLiteral("chkBarred"))->isChecked(), barred);
    }

    // The licence typed as a clerk does, Tab from box to box, and saved with the access key.
    void licenceThroughTheKeyboard_data() {
        QTest::addColumn<QString>("klass");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("refusal");  // empty: stored as typed
        QTest::addColumn<QString>("refusedBox");
        QTest::newRow("C2 through 2031") << "C2"
                                         << "2031-05-31"
                                         << ""
                                         << "";
        QTest::newRow("no class, no end") << ""
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("end day first") << "C1"
                                       << "31.05.2031"
                                       << "驾驶证有效期至必须是日期,例如 2024-06-30!"
                                       << "txtLicenceEnd";
        QTest::newRow("class off the list") << "C9"
                                            << "2031-05-31"
                                            << "准驾车型只能是 A1、A2、A3、B1、B2、C1、C2 之一!"
                                            << "cboLicenceClass";
    }
    void licenceThroughTheKeyboard() {
        QFETCH(QString, klass);
        QFETCH(QString, end);
        QFETCH(QString, refusal);
        QFETCH(QString, refusedBox);
        const qint64 id = m_db->addCustomer("张三", "110101199001011234", "金卡");
        auto e = open<CustomerEditor>(id);
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        controls::find(e.get(), "txtLicenceNo")->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("110101199001011234"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(e.get()), QStringLiteral("cboLicenceClass"));
        QTest::keyClicks(QApplication::focusWidget(), klass);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(e.get()), QStringLiteral("txtLicenceEnd"));
        QTest::keyClicks(QApplication::focusWidget(), end);
        QVERIFY(controls::pressAccessKey(e.get(), Qt::Key_S));
        if (!refusal.isEmpty()) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{refusal});
            QCOMPARE(focusedControl(e.get()), refusedBox);
            QVERIFY(column("驾驶证号").toString().isEmpty());
            return;
        }
        QVERIFY2(DialogSeam::shownTexts().isEmpty(),
                 qPrintable(DialogSeam::shownTexts().join('\n')));
        QCOMPARE(column("驾驶证号").toString(), QStringLiteral("110101199001011234"));
        QCOMPARE(column("驾驶证准驾车型").toString(), klass);
        QCOMPARE(column("驾驶证有效期至").toString(), end);
    }
};

QTEST_MAIN(TestCustomerEditor)
#include "TestCustomerEditor.moc"
