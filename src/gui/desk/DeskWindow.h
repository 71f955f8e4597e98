#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>

#include "desk/DeskFigures.h"

class DeskChart;
class ReminderPanel;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QModelIndex;
class QTableWidget;
class QTimer;

// 今日业务: the day at the desk. Cars free, out and in repair, the deposits held, the contracts
// due back today and those overdue, the reminders of papers, services and licences (with their
// counts among the figures), and the last 30 days in a chart. It sits behind the other
// windows of the main window and reads its figures again after every rental write of this
// program, every minute (other desks' writes) and whenever it or the program comes to the front.
class DeskWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QString kName = QStringLiteral("frm今日业务");
    static constexpr int kRefreshMs = 60 * 1000;
    using Clock = std::function<QDateTime()>;

    explicit DeskWindow(QWidget* parent = nullptr);

    // Shows the home screen in `area`, behind its other windows: `open` when it is still there,
    // else a new one. Returns its frame.
    static QMdiSubWindow* showIn(QMdiArea* area, QMdiSubWindow* open);

    // Where "now" comes from; the system clock unless a test sets another.
    void setClock(Clock clock);
    const DeskFigures& figures() const { return m_figures; }

public slots:
    void refresh();

signals:
    void refreshed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void showFigures();
    void fillList(QTableWidget* list, const QList<DeskContract>& contracts);
    void openReturn(const QModelIndex& index);

    Clock m_clock;
    DeskFigures m_figures;
    bool m_failing = false;
    QLabel* m_free = nullptr;
    QLabel* m_inUse = nullptr;
    QLabel* m_repair = nullptr;
    QLabel* m_deposit = nullptr;
    QLabel* m_papersDue = nullptr;
    QLabel* m_servicesDue = nullptr;
    QLabel* m_licencesDue = nullptr;
    ReminderPanel* m_reminders = nullptr;
    QLabel* m_status = nullptr;
    QTableWidget* m_dueToday = nullptr;
    QTableWidget* m_overdue = nullptr;
    DeskChart* m_chart = nullptr;
    QTimer* m_timer = nullptr;
};
