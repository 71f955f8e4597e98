#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "data/Database.h"
#include "gui/shell/Application.h"
#include "gui/shell/MainWindow.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/WindowHelpers.h"
#include "shell/Session.h"

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;

    QStringList menuTexts(QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        for (const char* name : {"frm汽车Manage", "frm管理员Manage", "frm客户信息Manage"}) {
            const QString screen = QString::fromUtf8(name);
            ScreenRegistry::registerList(screen, [screen] {
                auto* w = new QWidget;
                w->setObjectName(screen);
                w->setWindowTitle(screen);
                return w;
            });
        }
    }

    void init() {
        DialogSeam::clear();
        testsupport::processRecord() = {};
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void menuBarHasEveryCommandInOrder() {
        QStringList top;
        for (QAction* a : m_window->menuBar()->actions()) top << a->text();
        QCOMPARE(top, (QStringList{"系统设置(&F)", "车辆信息(&A)", "会员管理", "日常业务",
                                   "查询分析", "统计报表", "窗口(&W)", "关于"}));
        auto menu = [&](const char* name) {
            return m_window->findChild<QMenu*>(QString::fromUtf8(name));
        };
        QCOMPARE(menuTexts(menu("mnu_SysTem")),
                 (QStringList{"管理员信息添加", "管理员信息管理", "备份数据库…", "恢复数据库…",
                              "重新登陆(&R)", "退出系统(&X)"}));
        QCOMPARE(menuTexts(menu("mnuAdmin")),
                 (QStringList{"车辆信息添加", "车辆信息管理", "保养登记"}));
        QCOMPARE(menuTexts(menu("mnu2")), (QStringList{"客户信息添加", "客户信息管理", "-",
                                                       "类型信息管理", "类型信息添加"}));
        QCOMPARE(menuTexts(menu("mnu4")),
                 (QStringList{"今日业务", "租车", "租车信息管理", "还车管理", "预订登记", "预订管理",
                              "违章登记", "违章管理", "退还违章押金", "车辆排班"}));
        QCOMPARE(m_window->findChild<QAction*>(QStringLiteral("mnuDesk"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+T")));
        QCOMPARE(menuTexts(menu("mnu5")), (QStringList{"查询分析(&P)", "日结", "操作日志"}));
        QCOMPARE(menuTexts(menu("mnuWindowTop")),
                 (QStringList{"关闭当前窗体", "关闭其它窗体", "层叠", "平铺"}));
        QCOMPARE(m_window->findChild<QAction*>(QStringLiteral("mnCloseAc"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+W")));
        QCOMPARE(m_window->findChild<QAction*>(QStringLiteral("mnuCloseOtherAc"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+O")));
        SetFormCaptions();
        QCOMPARE(m_window->windowTitle(), appShortName() + QLatin1Char('-') + AppTitle());
    }

    void aScreenOpensOnceAndComesToTheFront() {
        auto* carList = m_window->findChild<QAction*>(QStringLiteral("mnuclxxManage"));
        carList->trigger();
        m_window->findChild<QAction*>(QStringLiteral("mnuglyxxManage"))->trigger();
        carList->trigger();
        QMdiArea* area = m_window->mdiArea();
        QCOMPARE(area->subWindowList().size(), 2);
        QCOMPARE(area->activeSubWindow()->widget()->objectName(), QStringLiteral("frm汽车Manage"));
    }

    void closeOtherWindowsKeepsOnlyTheActiveOne() {
        for (const char* name : {"frm汽车Manage", "frm管理员Manage", "frm客户信息Manage"})
            m_window->showList(QString::fromUtf8(name));
        QMdiArea* area = m_window->mdiArea();
        QMdiSubWindow* second = area->subWindowList().at(1);
        area->setActiveSubWindow(second);
        m_window->mnuCloseOtherAc_Click();
        QTRY_COMPARE(area->subWindowList().size(), 1);
        QCOMPARE(area->subWindowList().first()->widget()->objectName(),
                 QStringLiteral("frm管理员Manage"));

        m_window->mnCloseAc_Click();
        QTRY_COMPARE(area->subWindowList().size(), 0);
        m_window->mnCloseAc_Click();  // nothing open: nothing happens
        m_window->mnuCloseOtherAc_Click();
        // A closed screen opens afresh.
        QVERIFY(m_window->showList(QStringLiteral("frm管理员Manage")));
        QCOMPARE(area->subWindowList().size(), 1);
    }

    void windowShortcutsWorkFromInsideAScreen() {
        m_window->showList(QStringLiteral("frm管理员Manage"));
        QWidget* screen = m_window->showList(QStringLiteral("frm汽车Manage"));
        auto* box = new QLineEdit(screen);
        box->show();
        m_window->activateWindow();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(m_window->mdiArea()->subWindowList().size(), 1);
        QTest::keyClick(box, Qt::Key_W, Qt::ControlModifier);
        QTRY_COMPARE(m_window->mdiArea()->subWindowList().size(), 0);
    }

    void aboutShowsTitleVersionAndDatabase() {
        const QString file = CurrentDb().settings().database;
        m_window->findChild<QAction*>(QStringLiteral("mnu_About"))->trigger();
        const QStringList lines = DialogSeam::shownTexts().value(0).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), AppTitle());
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("版本 %1 ").arg(programVersion())),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.at(1).endsWith(QDir::toNativeSeparators(file)), qPrintable(lines.at(1)));
        QVERIFY(!programVersion().isEmpty());
    }

    void statusBarNamesAdministratorDatabaseAndBackend() {
        setLoginActor(Actor{QStringLiteral("张三"), Role::Manager});
        const QString file = CurrentDb().settings().database;
        MainWindow window;
        auto text = [&](const char* name) {
            return window.findChild<QLabel*>(QString::fromUtf8(name));
        };
        QCOMPARE(text("lblStatusUser")->text(), QStringLiteral("管理员:张三(店长)"));
        QCOMPARE(text("lblStatusDatabase")->text(),
                 QStringLiteral("数据库:") + QFileInfo(file).fileName());
        QCOMPARE(text("lblStatusDatabase")->toolTip(), QDir::toNativeSeparators(file));
        QCOMPARE(text("lblStatusBackend")->text(), QStringLiteral("SQLite"));
        // An account or file name is shown as typed, never as markup.
        for (const char* name : {"lblStatusUser", "lblStatusDatabase", "lblStatusBackend"})
            QCOMPARE(text(name)->textFormat(), Qt::PlainText);
    }

    void windowMenuListsOpenWindowsWithTheActiveChecked() {
        m_window->showList(QStringLiteral("frm汽车Manage"));
        m_window->showList(QStringLiteral("frm管理员Manage"));
        auto* menu = m_window->findChild<QMenu*>(QStringLiteral("mnuWindowTop"));
        auto entries = [&] {
            QStringList list;
            emit menu->aboutToShow();
            for (QAction* a : menu->actions())
                if (a->isCheckable())
                    list << (a->isChecked() ? QStringLiteral("* ") : QString()) + a->text();
            return list;
        };
        QCOMPARE(entries(), (QStringList{"&1 frm汽车Manage", "* &2 frm管理员Manage"}));
        // Opened again, the menu does not grow; choosing an entry activates that window.
        QCOMPARE(entries().size(), 2);
        m_window->findChild<QAction*>(QStringLiteral("mnuOpenWindow1"))->trigger();
        QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget()->objectName(),
                 QStringLiteral("frm汽车Manage"));
        QCOMPARE(entries().first(), QStringLiteral("* &1 frm汽车Manage"));
        QCOMPARE(menuTexts(menu).mid(0, 5),
                 (QStringList{"关闭当前窗体", "关闭其它窗体", "层叠", "平铺", "-"}));

        m_window->findChild<QAction*>(QStringLiteral("mnuTile"))->trigger();
        const QList<QMdiSubWindow*> subs = m_window->mdiArea()->subWindowList();
        QVERIFY(!subs.at(0)->geometry().intersects(subs.at(1)->geometry()));
        m_window->mnuCloseOtherAc_Click();
        m_window->mnCloseAc_Click();
        QTRY_COMPARE(m_window->mdiArea()->subWindowList().size(), 0);
        QCOMPARE(entries(), QStringList{});
    }

    void aFittedListFollowsTheWindowsSize() {
        QWidget* list = m_window->showList(QStringLiteral("frm汽车Manage"));
        QWidget* frame = list->parentWidget();
        QMdiArea* area = m_window->mdiArea();
        QCOMPARE(frame->size(), area->viewport()->size());
        m_window->resize(m_window->width() + 120, m_window->height() + 80);
        QTRY_COMPARE(frame->size(), area->viewport()->size());
        // One the clerk has moved stays where it was put.
        frame->move(30, 30);
        const QSize kept = frame->size();
        m_window->resize(m_window->width() - 100, m_window->height() - 60);
        QTRY_VERIFY(area->viewport()->width() < kept.width());
        QCOMPARE(frame->size(), kept);
    }

    void standsWithinTheScreen() {
        const QRect screen = m_window->screen()->availableGeometry();
        QVERIFY(m_window->width() <= screen.width());
        QVERIFY(m_window->height() <= screen.height());
    }

    void exitLogsOutAndEnds() {
        setLoginActor(Actor{QStringLiteral("admin"), Role::Manager});
        CurrentDb();
        m_window->findChild<QAction*>(QStringLiteral("mnu_Exit"))->trigger();
        QCOMPARE(testsupport::processRecord().exits, 1);
        QVERIFY(LoginActor().name.isEmpty());
        QVERIFY(!hasCurrentDb());
    }

    // 重新登陆 asks for the login in place, over the open windows; cancelled, it ends the
    // program as the first login does. No second process is started.
    void logInAgainAsksInPlace() {
        setLoginActor(Actor{QStringLiteral("admin"), Role::Manager});
        QVERIFY(m_window->showList(QStringLiteral("frm汽车Manage")));
        QString asked;
        testsupport::whenModalShown([&](QWidget* login) {
            asked = login->objectName();
            QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                              Qt::LeftButton);
        });
        m_window->findChild<QAction*>(QStringLiteral("mnu_LoginAgain"))->trigger();
        QCOMPARE(asked, QStringLiteral("frmLogin"));
        QCOMPARE(testsupport::processRecord().exits, 1);
        QCOMPARE(m_window->mdiArea()->subWindowList().size(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
