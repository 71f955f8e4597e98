#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;

// mdiFrm: the menu bar and the area the list screens open in. It only routes menu commands.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return m_area; }
    // Shows a list screen inside the window, bringing an open one to the front.
    QWidget* showList(const QString& name);
    // Shows an edit screen modally in add mode.
    void showEditorModal(const QString& name);

public slots:
    void mnCloseAc_Click();
    void mnuCloseOtherAc_Click();
    void mnu_About_Click();
    void mnu_LoginAgain_Click();
    void mnu_Exit_Click();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();

    QMdiArea* m_area = nullptr;
    QHash<QString, QPointer<QMdiSubWindow>> m_screens;
};
