#pragma once

#include <functional>

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
struct ReportDefinition;

// mdiFrm: the menu bar and the area the list screens open in. It only routes menu commands.
// 重新登陆 logs in again in place: the new administrator's role holds at once, in every open
// window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return m_area; }
    // Shows a list screen inside the window, bringing an open one to the front.
    QWidget* showList(const QString& name);
    // Shows 车辆排班, bringing an open one to the front.
    QWidget* showFleetCalendar();
    // Shows a report of 统计报表, bringing an open one to the front.
    QWidget* showReport(const ReportDefinition& report);
    // Shows an edit screen modally in add mode.
    void showEditorModal(const QString& name);

public slots:
    // Shows the home screen 今日业务 behind the other windows.
    void showDesk();
    void mnCloseAc_Click();
    void mnuCloseOtherAc_Click();
    void mnu_About_Click();
    void mnu_LoginAgain_Click();
    void mnu_Exit_Click();

    // Where the program's data is: the SQLite file, or the server and database.
    static QString databaseLocation();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    // Who is logged in, in the status bar: the name and the role beside it.
    void showLogin();
    void listOpenWindows();
    void followAreaSize(const QSize& before, const QSize& after);
    // One window per name: an open one comes to the front, else `make` builds it and `opened`
    // readies it once shown.
    QWidget* showScreen(const QString& name, const std::function<QWidget*()>& make,
                        const std::function<void(QWidget*)>& opened);

    QMdiArea* m_area = nullptr;
    QLabel* m_user = nullptr;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowEntries;
    QHash<QString, QPointer<QMdiSubWindow>> m_screens;
};
