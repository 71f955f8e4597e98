#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>

#include "booking/FleetSchedule.h"

class FleetCalendarModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class WorkerReads;

// frm车辆排班, "车辆排班": the cars down, the days across, every contract, open booking and repair
// a coloured run of days; a line marks now. Page keys move by the span shown, the arrow keys a
// day past either edge (not while Shift extends a selection). Enter on a free span of one car's
// days opens 预订登记 for that car and those days; a double-click opens the contract, booking or
// car. The schedule is read off the window's thread; a read overtaken by a newer one is dropped.
class FleetCalendarWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QString kName = QStringLiteral("frm车辆排班");
    using Clock = std::function<QDateTime()>;

    explicit FleetCalendarWindow(QWidget* parent = nullptr);

    void setClock(Clock clock);
    FleetCalendarModel* model() const { return m_model; }
    QDate firstDay() const { return m_firstDay; }
    int days() const;

public slots:
    void refresh();
    void moveBy(int days);
    // 预订登记 for the selected free days of one car; false (and told) when the selection is none.
    bool bookSelection();

signals:
    void refreshed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openAt(int row, int column);
    void showSchedule(Result<QList<FleetSchedule::Car>> cars, QDate first, int days);

    Clock m_clock;
    QDate m_firstDay;
    WorkerReads* m_reads = nullptr;
    FleetCalendarModel* m_model = nullptr;
    QLineEdit* m_filter = nullptr;
    QComboBox* m_status = nullptr;
    QComboBox* m_span = nullptr;
    QLabel* m_period = nullptr;
    QTableView* m_grid = nullptr;
};
