#include "gui/shell/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>

#include "data/ConnectionSettings.h"
#include "data/Database.h"
#include "gui/backup/BackupCommands.h"
#include "gui/booking/FleetCalendarWindow.h"
#include "gui/desk/DeskWindow.h"
#include "gui/reports/ReportWindow.h"
#include "gui/shell/Application.h"
#include "gui/shell/LoginWindow.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ManagerOnly.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/WindowArrangement.h"
#include "gui/util/WindowHelpers.h"
#include "shell/Session.h"
#include "util/Messages.h"
#include "util/ProcessControl.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mdiFrm"));
    setWindowTitle(appShortName());
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A quiet paper tone in the product's green instead of the default dark grey.
    m_area->setBackground(QColor(0xe4, 0xee, 0xea));
    m_area->viewport()->installEventFilter(this);
    setCentralWidget(m_area);
    buildMenus();
    buildStatusBar();
    QSize size(twips(12450) + 40, twips(6915) + 80);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

namespace {

QString backendName(const ConnectionSettings& settings) {
    switch (settings.backend) {
        case ConnectionSettings::Backend::Sqlite:
            return QStringLiteral("SQLite");
        case ConnectionSettings::Backend::Postgres:
            return QStringLiteral("PostgreSQL");
        case ConnectionSettings::Backend::Odbc:
            return QStringLiteral("ODBC (%1)").arg(settings.odbcDriver);
    }
    return QString();
}

}  // namespace

QString MainWindow::databaseLocation() {
    if (!hasCurrentDb()) return QString();
    const ConnectionSettings& settings = CurrentDb().settings();
    if (!settings.isServer()) return QDir::toNativeSeparators(settings.database);
    return settings.server + QLatin1Char('/') + settings.database;
}

void MainWindow::buildStatusBar() {
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromUtf8(name));
        l->setTextFormat(Qt::PlainText);  // account and file names as typed
        statusBar()->addWidget(l);
        return l;
    };
    m_user = label("lblStatusUser");
    showLogin();
    QLabel* database = label("lblStatusDatabase");
    QLabel* backend = label("lblStatusBackend");
    if (!hasCurrentDb()) return;
    const ConnectionSettings& settings = CurrentDb().settings();
    const QString location = databaseLocation();
    // A long path would push the backend out of the bar: the file's name, its path on hover.
    const QString shown = settings.isServer() ? location : QFileInfo(settings.database).fileName();
    database->setText(QStringLiteral("数据库:%1").arg(shown));
    database->setToolTip(location);
    backend->setText(backendName(settings));
}

void MainWindow::showLogin() {
    const Actor& actor = LoginActor();
    m_user->setText(QStringLiteral("管理员:%1(%2)").arg(actor.name, roleText(actor.role)));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        followAreaSize(resize->oldSize(), resize->size());
    }
    return QMainWindow::eventFilter(watched, event);
}

// A list that fills the work area keeps filling it when the main window is maximized or
// resized; one the clerk has moved or sized stays as it is.
void MainWindow::followAreaSize(const QSize& before, const QSize& after) {
    if (!before.isValid()) return;
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        if (sub->isMaximized() || sub->isMinimized()) continue;
        if (sub->geometry() == QRect(QPoint(0, 0), before))
            sub->setGeometry(QRect(QPoint(0, 0), after));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    BackupCommands::backupAtExit();
    QMainWindow::closeEvent(event);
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
    manageronly::mark(
        editItem(system, "mnuglyxxEdit", QStringLiteral("管理员信息添加"), screens::kAdminEditor));
    manageronly::mark(
        listItem(system, "mnuglyxxManage", QStringLiteral("管理员信息管理"), screens::kAdminList));
    item(system, "mnuBackup", QStringLiteral("备份数据库…"),
         [this] { BackupCommands::backupToFolder(this); });
    manageronly::mark(item(system, "mnuRestore", QStringLiteral("恢复数据库…"), [this] {
        // Open screens would go on showing the replaced database's rows.
        if (BackupCommands::restoreFromFile(this)) m_area->closeAllSubWindows();
    }));
    item(system, "mnu_LoginAgain", QStringLiteral("重新登陆(&R)"),
         &MainWindow::mnu_LoginAgain_Click);
    item(system, "mnu_Exit", QStringLiteral("退出系统(&X)"), &MainWindow::mnu_Exit_Click);

    QMenu* cars = menu("mnuAdmin", QStringLiteral("车辆信息(&A)"));
    // A car is added with its tariffs, a member type with its rate: a manager's.
    manageronly::mark(
        editItem(cars, "mnuclxxEdit", QStringLiteral("车辆信息添加"), screens::kCarEditor));
    listItem(cars, "mnuclxxManage", QStringLiteral("车辆信息管理"), screens::kCarList);
    editItem(cars, "mnuServiceEdit", QStringLiteral("保养登记"), screens::kServiceEditor);

    QMenu* members = menu("mnu2", QStringLiteral("会员管理"));
    editItem(members, "mnukhxxEdit", QStringLiteral("客户信息添加"), screens::kCustomerEditor);
    listItem(members, "mnukhxxManage", QStringLiteral("客户信息管理"), screens::kCustomerList);
    members->addSeparator()->setObjectName(QStringLiteral("mnu3"));
    listItem(members, "mnuhylxxxManage", QStringLiteral("类型信息管理"), screens::kMemberTypeList);
    manageronly::mark(editItem(members, "mnuhylxxxEdit", QStringLiteral("类型信息添加"),
                               screens::kMemberTypeEditor));

    QMenu* business = menu("mnu4", QStringLiteral("日常业务"));
    item(business, "mnuDesk", QStringLiteral("今日业务"), &MainWindow::showDesk)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    editItem(business, "mnuqczlxxEdit", QStringLiteral("租车"), screens::kRentalEditor);
    listItem(business, "mnubar", QStringLiteral("租车信息管理"), screens::kRentalList);
    listItem(business, "mnuqczlxxManage", QStringLiteral("还车管理"), screens::kReturnList);
    editItem(business, "mnuydEdit", QStringLiteral("预订登记"), screens::kBookingEditor);
    listItem(business, "mnuydManage", QStringLiteral("预订管理"), screens::kBookingList);
    editItem(business, "mnuwzEdit", QStringLiteral("违章登记"), screens::kViolationEditor);
    listItem(business, "mnuwzManage", QStringLiteral("违章管理"), screens::kViolationList);
    editItem(business, "mnuHoldRelease", QStringLiteral("退还违章押金"), screens::kHoldList);
    item(business, "mnuFleetCalendar", QStringLiteral("车辆排班"), &MainWindow::showFleetCalendar);

    QMenu* query = menu("mnu5", QStringLiteral("查询分析"));
    listItem(query, "mnuSystemmaintenance", QStringLiteral("查询分析(&P)"), screens::kQuery);
    editItem(query, "mnuDailyClose", QStringLiteral("日结"), screens::kDailyClose);
    manageronly::mark(listItem(query, "mnuAuditLog", caption::kAuditLog, screens::kAuditList));

    // Reading only: open to every role.
    QMenu* reportMenu = menu("mnuReports", QStringLiteral("统计报表"));
    for (const ReportDefinition& report : reports::catalogue()) {
        QAction* a = reportMenu->addAction(report.title);
        a->setObjectName(QStringLiteral("mnu") + report.name);
        connect(a, &QAction::triggered, this, [this, report] { showReport(report); });
    }

    QMenu* windows = menu("mnuWindowTop", QStringLiteral("窗口(&W)"));
    item(windows, "mnCloseAc", QStringLiteral("关闭当前窗体"), &MainWindow::mnCloseAc_Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    item(windows, "mnuCloseOtherAc", QStringLiteral("关闭其它窗体"),
         &MainWindow::mnuCloseOtherAc_Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* cascade = windows->addAction(QStringLiteral("层叠"));
    cascade->setObjectName(QStringLiteral("mnuCascade"));
    connect(cascade, &QAction::triggered, this, [this] { windowarrangement::cascade(m_area); });
    QAction* tile = windows->addAction(QStringLiteral("平铺"));
    tile->setObjectName(QStringLiteral("mnuTile"));
    connect(tile, &QAction::triggered, this, [this] { windowarrangement::tile(m_area); });
    m_windowMenu = windows;
    connect(windows, &QMenu::aboutToShow, this, &MainWindow::listOpenWindows);

    QAction* about = bar->addAction(QStringLiteral("关于"));
    about->setObjectName(QStringLiteral("mnu_About"));
    connect(about, &QAction::triggered, this, &MainWindow::mnu_About_Click);
}

// The open windows under a line of their own, the active one checked; a choice activates it.
void MainWindow::listOpenWindows() {
    for (QAction* a : std::as_const(m_windowEntries)) {
        m_windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowEntries.clear();
    const QList<QMdiSubWindow*> open = m_area->subWindowList();
    if (open.isEmpty()) return;
    QAction* line = m_windowMenu->addSeparator();
    m_windowEntries << line;
    QMdiSubWindow* active = m_area->activeSubWindow();
    for (int i = 0; i < open.size(); ++i) {
        QMdiSubWindow* sub = open.at(i);
        const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString();
        // The product title every caption ends with says nothing here.
        QString caption = sub->windowTitle();
        const QString suffix = QLatin1Char('-') + AppTitle();
        if (caption.endsWith(suffix)) caption.chop(suffix.size());
        QAction* a = m_windowMenu->addAction(number + caption);
        a->setObjectName(QStringLiteral("mnuOpenWindow%1").arg(i + 1));
        a->setCheckable(true);
        a->setChecked(sub == active);
        QPointer<QMdiSubWindow> target(sub);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) m_area->setActiveSubWindow(target);
        });
        m_windowEntries << a;
    }
}

QWidget* MainWindow::showScreen(const QString& name, const std::function<QWidget*()>& make,
                               const std::function<void(QWidget*)>& opened) {
    // A closed screen's frame lingers until its deferred deletion; only a listed one is open.
    QMdiSubWindow* open = m_screens.value(name);
    if (open && m_area->subWindowList().contains(open)) {
        m_area->setActiveSubWindow(open);
        open->showNormal();
        open->raise();
        return open->widget();
    }
    QWidget* screen = make();
    if (!screen) return nullptr;
    QMdiSubWindow* sub = addChildWindow(m_area, screen);
    m_screens.insert(name, sub);
    sub->show();
    opened(screen);
    return screen;
}

QWidget* MainWindow::showList(const QString& name) {
    return showScreen(
        name, [&name] { return ScreenRegistry::createList(name); },
        [this](QWidget* screen) {
            FitToMainWindow(screen);
            SetFormCaptions();
        });
}

QWidget* MainWindow::showFleetCalendar() {
    return showScreen(
        FleetCalendarWindow::kName, [] { return new FleetCalendarWindow; },
        [](QWidget* window) { static_cast<FleetCalendarWindow*>(window)->refresh(); });
}

QWidget* MainWindow::showReport(const ReportDefinition& report) {
    return showScreen(
        report.name, [&report] { return new ReportWindow(report); },
        [](QWidget* window) { static_cast<ReportWindow*>(window)->refresh(); });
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
    ShowMsg(AppTitle() +
                QStringLiteral("\n版本 %1    数据库:%2").arg(programVersion(), databaseLocation()),
            msgstyle::kInformation);
}

void MainWindow::mnu_LoginAgain_Click() {
    // The login window ends the program when cancelled, as at the start.
    LoginWindow login(this);
    if (login.exec() != QDialog::Accepted) return;
    showLogin();
    manageronly::loginChanged();
}

void MainWindow::mnu_Exit_Click() {
    BackupCommands::backupAtExit();
    ResetLogin();
    ProcessControl::exitNow(0);
}
