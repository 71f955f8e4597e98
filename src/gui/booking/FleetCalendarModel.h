#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>

#include "booking/FleetSchedule.h"

// The fleet calendar's cells: a row per car, a column per day. A cell shows the bar that covers
// most of its day, in that bar's colour, its number as text and its details as the tooltip.
class FleetCalendarModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kBarRole = Qt::UserRole;  // the bar's index in its car's bars, or -1

    explicit FleetCalendarModel(QObject* parent = nullptr);

    void setSchedule(QList<FleetSchedule::Car> cars, const QDate& firstDay, int days);
    const QList<FleetSchedule::Car>& cars() const { return m_cars; }
    QDate firstDay() const { return m_firstDay; }
    QDate dayAt(int column) const { return m_firstDay.addDays(column); }
    // The bar a cell shows, or nullptr for a free day.
    const FleetSchedule::Bar* barAt(int row, int column) const;

    static QColor colourOf(FleetSchedule::Bar::Kind kind);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<FleetSchedule::Car> m_cars;
    // Per car, per day: the bar shown, -1 for none. Worked out once, so painting reads an array.
    QList<QList<int>> m_cells;
    QDate m_firstDay;
    int m_days = 0;
};
