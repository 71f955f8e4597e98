#include "gui/shell/MainWindow.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "gui/desk/DeskWindow.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/WindowHelpers.h"
#include "shell/Session.h"
#include "util/ProcessControl.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mdiFrm"));
    setWindowTitle(appShortName());
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);
    buildMenus();
    resize(twips(12450) + 40, twips(6915) + 80);
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        SetFormCaptions();  // idempotent: only captions without the title change
    return QMainWindow::event(event);
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    auto menu = [&](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QString::fromUtf8(name));
        m->menuAction()->setObjectName(QString::fromUtf8(name));
        return m;
    };
    auto item = [&](QMenu* m, const char* name, const QString& caption, auto slot) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto listItem = [&](QMenu* m, const char* name, const QString& caption, const QString& screen) {
        return item(m, name, caption, [this, screen] { showList(screen); });
    };
    auto editItem = [&](QMenu* m, const char* name, const QString& caption, const QString& screen) {
        return item(m, name, caption, [this, screen] { showEditorModal(screen); });
    };

    QMenu* system = menu("mnu_SysTem", QStringLiteral("系统设置(&F)"));
    editItem(system, "mnuglyxxEdit", QStringLiteral("管理员信息添加"), screens::kAdminEditor);
    listItem(system, "mnuglyxxManage", QStringLiteral("管理员信息管理"), screens::kAdminList);
    item(system, "mnu_LoginAgain", QStringLiteral("重新登陆(&R)"),
         &MainWindow::mnu_LoginAgain_Click);
    item(system, "mnu_Exit", QStringLiteral("退出系统(&X)"), &MainWindow::mnu_Exit_Click);

    QMenu* cars = menu("mnuAdmin", QStringLiteral("车辆信息(&A)"));
    editItem(cars, "mnuclxxEdit", QStringLiteral("车辆信息添加"), screens::kCarEditor);
    listItem(cars, "mnuclxxManage", QStringLiteral("车辆信息管理"), screens::kCarList);

    QMenu* members = menu("mnu2", QStringLiteral("会员管理"));
    editItem(members, "mnukhxxEdit", QStringLiteral("客户信息添加"), screens::kCustomerEditor);
    listItem(members, "mnukhxxManage", QStringLiteral("客户信息管理"), screens::kCustomerList);
    members->addSeparator()->setObjectName(QStringLiteral("mnu3"));
    listItem(members, "mnuhylxxxManage", QStringLiteral("类型信息管理"), screens::kMemberTypeList);
    editItem(members, "mnuhylxxxEdit", QStringLiteral("类型信息添加"), screens::kMemberTypeEditor);

    QMenu* business = menu("mnu4", QStringLiteral("日常业务"));
    item(business, "mnuDesk", QStringLiteral("今日业务"), &MainWindow::showDesk)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    editItem(business, "mnuqczlxxEdit", QStringLiteral("租车"), screens::kRentalEditor);
    listItem(business, "mnubar", QStringLiteral("租车信息管理"), screens::kRentalList);
    listItem(business, "mnuqczlxxManage", QStringLiteral("还车管理"), screens::kReturnList);
    editItem(business, "mnuydEdit", QStringLiteral("预订登记"), screens::kBookingEditor);
    listItem(business, "mnuydManage", QStringLiteral("预订管理"), screens::kBookingList);

    QMenu* query = menu("mnu5", QStringLiteral("查询分析"));
    listItem(query, "mnuSystemmaintenance", QStringLiteral("查询分析(&P)"), screens::kQuery);

    QMenu* windows = menu("mnuWindowTop", QStringLiteral("窗口(&W)"));
    item(windows, "mnCloseAc", QStringLiteral("关闭当前窗体"), &MainWindow::mnCloseAc_Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    item(windows, "mnuCloseOtherAc", QStringLiteral("关闭其它窗体"),
         &MainWindow::mnuCloseOtherAc_Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    QAction* about = bar->addAction(QStringLiteral("关于"));
    about->setObjectName(QStringLiteral("mnu_About"));
    connect(about, &QAction::triggered, this, &MainWindow::mnu_About_Click);
}

QWidget* MainWindow::showList(const QString& name) {
    // A closed screen's frame lingers until its deferred deletion; only a listed one is open.
    QMdiSubWindow* open = m_screens.value(name);
    if (open && m_area->subWindowList().contains(open)) {
        m_area->setActiveSubWindow(open);
        open->showNormal();
        open->raise();
        return open->widget();
    }
    QWidget* screen = ScreenRegistry::createList(name);
    if (!screen) return nullptr;
    QMdiSubWindow* sub = m_area->addSubWindow(screen);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The frame's own "Close" answers to Ctrl+W on this platform; two owners of one key make Qt
    // fire neither, so the window menu keeps it.
    if (QMenu* frameMenu = sub->systemMenu()) {
        for (QAction* a : frameMenu->actions()) {
            QList<QKeySequence> keys = a->shortcuts();
            keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W));
            keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_O));
            a->setShortcuts(keys);
        }
    }
    sub->setWindowTitle(screen->windowTitle());
    m_screens.insert(name, sub);
    sub->show();
    FitToMainWindow(screen);
    SetFormCaptions();
    return screen;
}

void MainWindow::showDesk() {
    m_screens.insert(DeskWindow::kName,
                     DeskWindow::showIn(m_area, m_screens.value(DeskWindow::kName)));
}

void MainWindow::showEditorModal(const QString& name) {
    QDialog* editor = ScreenRegistry::createEditor(name, this);
    if (!editor) return;
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->exec();
}

void MainWindow::mnCloseAc_Click() {
    if (QMdiSubWindow* active = m_area->activeSubWindow()) active->close();
}

void MainWindow::mnuCloseOtherAc_Click() {
    QMdiSubWindow* active = m_area->activeSubWindow();
    if (!active) return;
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        if (sub == active) continue;
        sub->hide();
        sub->close();
    }
}

void MainWindow::mnu_About_Click() {
    ShowMsg(AppTitle(), msgstyle::kInformation);
}

void MainWindow::mnu_LoginAgain_Click() {
    ResetLogin();
    if (!ProcessControl::startNewInstance()) {
        ShowMsg(QStringLiteral("您必须发布软件后,才可以运行此功能!"), msgstyle::kInformation);
        return;
    }
    ProcessControl::exitNow(0);
}

void MainWindow::mnu_Exit_Click() {
    ResetLogin();
    ProcessControl::exitNow(0);
}
