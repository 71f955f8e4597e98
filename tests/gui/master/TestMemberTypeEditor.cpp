#include <QTest>

#include "EditorDriver.h"
#include "data/Database.h"
#include "gui/master/MemberTypeEditor.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "master/MasterTable.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

using namespace editordriver;

namespace {
const QString kRequired = QStringLiteral("必填项,不允许为空!");
const QString kNumber = QStringLiteral("必须填写数字!");
const QString kAddAnother = QStringLiteral("新增记录成功,是否继续新增?");
}  // namespace

class TestMemberTypeEditor : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;

    int typeCount() { return m_db->scalar("select count(*) from {会员类型信息}").toInt(); }
    QVariant rateOf(const QString& name) {
        return m_db->scalar("select {打折率} from {会员类型信息} where {会员类型名称} = ?", {name});
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() { m_db = freshShop(); }
    void cleanup() { m_db.reset(); }

    void addAsksToContinue_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(msgstyle::kYes);
        QTest::newRow("no") << int(msgstyle::kNo);
    }
    void addAsksToContinue() {
        QFETCH(int, answer);
        m_db->addMemberType("金卡", 0.8);
        auto e = open<MemberTypeEditor>();
        QCOMPARE(e->objectName(), QStringLiteral("frm会员类型Edit"));
        QCOMPARE(e->windowTitle(), QStringLiteral("会员类型信息编辑"));
        QVERIFY(!button(e.get(), "cmdSave")->isEnabled());
        QVERIFY(textOf(e.get(), "Text2").isEmpty());
        type(e.get(), "Text2", " 金卡 ");  // a name may repeat
        type(e.get(), "Text3", "0.85");
        DialogSeam::queueAnswer(answer);
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kAddAnother});
        QCOMPARE(typeCount(), 2);
        QCOMPARE(m_db->scalar("select {打折率} from {会员类型信息} where {ID} = "
                              "(select max({ID}) from {会员类型信息})")
                     .toDouble(),
                 0.85);
        QCOMPARE(e->isVisible(), answer == msgstyle::kYes);
        if (answer == msgstyle::kYes)
            QVERIFY(textOf(e.get(), "Text2").isEmpty() && textOf(e.get(), "Text3").isEmpty());
    }

    void rateCheck_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("message");  // empty: stored
        QTest::addColumn<QString>("reported");
        QTest::newRow("both empty") << ""
                                    << "" << kRequired << "Text2";
        QTest::newRow("rate empty") << "银卡"
                                    << "" << kRequired << "Text3";
        QTest::newRow("leading blank") << "银卡"
                                       << " 0.9" << kNumber << "Text3";
        QTest::newRow("letter") << "银卡"
                                << "0.9a" << kNumber << "Text3";
        QTest::newRow("1.2.3") << "银卡"
                               << "1.2.3" << kNumber << "Text3";
        QTest::newRow("1-2") << "银卡"
                             << "1-2" << kNumber << "Text3";
        QTest::newRow("+") << "银卡"
                           << "+" << kNumber << "Text3";
        QTest::newRow("--") << "银卡"
                            << "--" << kNumber << "Text3";
        QTest::newRow(".5") << "银卡"
                            << ".5"
                            << ""
                            << "";
    }
    void rateCheck() {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(QString, message);
        QFETCH(QString, reported);
        auto e = open<MemberTypeEditor>();
        type(e.get(), "Text2", name);
        type(e.get(), "Text3", rate);
        DialogSeam::queueAnswer(msgstyle::kNo);
        e->cmdAddNew_Click();
        if (message.isEmpty()) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{kAddAnother});
            QCOMPARE(rateOf(name).toDouble(), 0.5);
            return;
        }
        QCOMPARE(DialogSeam::shownTexts(), QStringList{message});
        QCOMPARE(focusedControl(e.get()), reported);
        QCOMPARE(typeCount(), 0);
    }

    void editLoadsAndSaves() {
        const qint64 id = m_db->addMemberType("普通", 1);
        auto e = open<MemberTypeEditor>(id);
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("普通"));
        QCOMPARE(textOf(e.get(), "Text3"), QStringLiteral("1"));
        QVERIFY(button(e.get(), "cmdSave")->isEnabled());
        type(e.get(), "Text2", "O'Brien; Ltd");
        type(e.get(), "Text3", "0.95");
        e->cmdSave_Click();
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QVERIFY(!e->isVisible());
        QCOMPARE(rateOf("O'Brien; Ltd").toDouble(), 0.95);
        QCOMPARE(typeCount(), 1);
    }

    void nullRateLoadsEmpty() {
        const qint64 id = m_db->insert("会员类型信息", {{"会员类型名称", "空"}});
        auto e = open<MemberTypeEditor>(id);
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("空"));
        QCOMPARE(textOf(e.get(), "Text3"), QString());
    }

    void missingRecordKeepsInitialTexts() {
        auto e = open<MemberTypeEditor>(77);
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("会员类型名称"));
        QCOMPARE(textOf(e.get(), "Text3"), QStringLiteral("打折率"));
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void databaseErrorKeepsTheWindowOpen() {
        auto e = open<MemberTypeEditor>();
        type(e.get(), "Text2", "金卡");
        type(e.get(), "Text3", "0.8");
        QVERIFY(m_db->dropTable(QStringLiteral("会员类型信息")));
        e->cmdAddNew_Click();
        // The driver's text of the insert that failed. Its first line: QPSQL goes on to quote the
        // statement under a name of its own.
        const Result<> insert =
            MasterTable(CurrentDb(), QStringLiteral("会员类型信息"))
                .insert(testsupport::kManager,
                        {QStringLiteral("会员类型名称"), QStringLiteral("打折率")}, {"金卡", 0.8});
        QVERIFY(!insert);
        QCOMPARE(DialogSeam::shownTexts().size(), 1);
        QCOMPARE(DialogSeam::shownTexts().first().section(QLatin1Char('\n'), 0, 0),
                 insert.failure().text.section(QLatin1Char('\n'), 0, 0));
        QVERIFY(e->isVisible());
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("金卡"));
    }
};

QTEST_MAIN(TestMemberTypeEditor)
#include "TestMemberTypeEditor.moc"
