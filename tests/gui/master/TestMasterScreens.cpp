#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "gui/shell/MainWindow.h"
#include "gui/shell/Screens.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/ScreenRegistry.h"
#include "support/TestDatabase.h"

class TestMasterScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerAllScreens();
    }

    void editorsAreRegistered_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("cars") << "frm汽车Edit"
                              << "车辆信息编辑";
        QTest::newRow("administrators") << "frm管理员Edit"
                                        << "管理员信息编辑";
        QTest::newRow("member types") << "frm会员类型Edit"
                                      << "会员类型信息编辑";
        QTest::newRow("customers") << "frm客户信息Edit"
                                   << "客户信息编辑";
    }
    void editorsAreRegistered() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QWidget parent;
        QVERIFY(ScreenRegistry::hasEditor(name));
        QDialog* editor = ScreenRegistry::createEditor(name, &parent);
        QVERIFY(editor);
        QCOMPARE(editor->parentWidget(), &parent);
        QCOMPARE(editor->objectName(), name);
        QCOMPARE(editor->windowTitle(), title);
        QCOMPARE(editor->findChild<QLabel*>("lblNote")->text(), QStringLiteral("(*)为必填项"));
        const QList<QPair<const char*, QString>> buttons = {{"cmdAddNew", "添加(&A)"},
                                                            {"cmdSave", "保存(&S)"},
                                                            {"cmdDelData", "删除(&D)"},
                                                            {"cmdClose", "关闭(&C)"}};
        for (const auto& [button, caption] : buttons) {
            auto* b = editor->findChild<QPushButton*>(QString::fromLatin1(button));
            QVERIFY2(b, button);
            QCOMPARE(b->text(), caption);
        }
    }

    void menuOpensEditorInAddMode_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("editor");
        QTest::newRow("cars") << "mnuclxxEdit"
                              << "frm汽车Edit";
        QTest::newRow("administrators") << "mnuglyxxEdit"
                                        << "frm管理员Edit";
        QTest::newRow("member types") << "mnuhylxxxEdit"
                                      << "frm会员类型Edit";
        QTest::newRow("customers") << "mnukhxxEdit"
                                   << "frm客户信息Edit";
    }
    void menuOpensEditorInAddMode() {
        QFETCH(QString, action);
        QFETCH(QString, editor);
        TestDatabase db;
        MainWindow window;
        window.show();
        QString opened;
        bool saveEnabled = true;
        testsupport::whenModalShown([&](QWidget* dlg) {
            opened = dlg->objectName();
            saveEnabled = dlg->findChild<QPushButton*>("cmdSave")->isEnabled();
            dlg->findChild<QPushButton*>("cmdClose")->click();
        });
        window.findChild<QAction*>(action)->trigger();
        QCOMPARE(opened, editor);
        QVERIFY(!saveEnabled);
    }

    void escapeCloses() {
        std::unique_ptr<QDialog> editor(ScreenRegistry::createEditor("frm会员类型Edit", nullptr));
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        QTest::keyClick(editor.get(), Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
    }
};

QTEST_MAIN(TestMasterScreens)
#include "TestMasterScreens.moc"
