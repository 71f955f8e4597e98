#include "gui/booking/FleetCalendarModel.h"

#include <algorithm>

namespace {

QString when(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString kindText(FleetSchedule::Bar::Kind kind) {
    using K = FleetSchedule::Bar::Kind;
    switch (kind) {
        case K::Out:
            return QStringLiteral("出租");
        case K::Returned:
            return QStringLiteral("已归还");
        case K::Overdue:
            return QStringLiteral("逾期");
        case K::Booking:
            return QStringLiteral("预订");
        case K::Repair:
            return QStringLiteral("维修");
    }
    return QString();
}

constexpr qint64 kDay = 86400;

qint64 secondsFrom(const QDate& day, const QDateTime& t) {
    return day.daysTo(t.date()) * kDay + t.time().msecsSinceStartOfDay() / 1000;
}

qint64 floorDiv(qint64 a, qint64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

FleetCalendarModel::FleetCalendarModel(QObject* parent) : QAbstractTableModel(parent) {}

QColor FleetCalendarModel::colourOf(FleetSchedule::Bar::Kind kind) {
    using K = FleetSchedule::Bar::Kind;
    switch (kind) {
        case K::Out:
            return QColor(0x4a, 0x90, 0xd9);
        case K::Returned:
            return QColor(0x9c, 0xc3, 0x8a);
        case K::Overdue:
            return QColor(0xd9, 0x3a, 0x3a);
        case K::Booking:
            return QColor(0xf0, 0xa8, 0x3c);
        case K::Repair:
            return QColor(0xa0, 0xa0, 0xa0);
    }
    return QColor();
}

void FleetCalendarModel::setSchedule(QList<FleetSchedule::Car> cars, const QDate& firstDay,
                                     int days) {
    beginResetModel();
    m_cars = std::move(cars);
    m_firstDay = firstDay;
    m_days = days;
    m_cells.clear();
    m_cells.reserve(m_cars.size());
    for (const FleetSchedule::Car& car : std::as_const(m_cars)) {
        QList<int> row(days, -1);
        QList<qint64> covered(days, 0);
        for (int b = 0; b < car.bars.size(); ++b) {
            const FleetSchedule::Bar& bar = car.bars[b];
            // Wall-clock seconds from the first day's midnight: a day is 86,400 of them, and no
            // time-zone lookup is paid per cell.
            const qint64 from = secondsFrom(firstDay, bar.start);
            const qint64 to = secondsFrom(firstDay, bar.end);
            const int first = int(std::max<qint64>(0, floorDiv(from, kDay)));
            const int last = int(std::min<qint64>(days - 1, floorDiv(to - 1, kDay)));
            for (int d = first; d <= last; ++d) {
                const qint64 seconds =
                    std::min(to, qint64(d + 1) * kDay) - std::max(from, qint64(d) * kDay);
                if (seconds > covered[d]) {
                    covered[d] = seconds;
                    row[d] = b;
                }
            }
        }
        m_cells << row;
    }
    endResetModel();
}

const FleetSchedule::Bar* FleetCalendarModel::barAt(int row, int column) const {
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_days) return nullptr;
    const int b = m_cells[row][column];
    return b < 0 ? nullptr : &m_cars[row].bars[b];
}

int FleetCalendarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_cars.size());
}

int FleetCalendarModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_days;
}

QVariant FleetCalendarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const FleetSchedule::Bar* bar = barAt(index.row(), index.column());
    if (role == kBarRole) return bar ? m_cells[index.row()][index.column()] : -1;
    if (!bar) return {};
    switch (role) {
        case Qt::DisplayRole:
            return bar->number;
        case Qt::BackgroundRole:
            return colourOf(bar->kind);
        case Qt::ForegroundRole:
            return QColor(Qt::white);
        case Qt::ToolTipRole: {
            QString tip = kindText(bar->kind);
            if (!bar->number.isEmpty())
                tip += (bar->kind == FleetSchedule::Bar::Kind::Booking ? QStringLiteral(" 预订号 ")
                                                                       : QStringLiteral(" 合同 ")) +
                       bar->number;
            if (!bar->customer.isEmpty()) tip += QStringLiteral("\n客户 ") + bar->customer;
            tip += QLatin1Char('\n') + when(bar->start) + QStringLiteral(" 至 ") + when(bar->end);
            return tip;
        }
        default:
            return {};
    }
}

QVariant FleetCalendarModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        static const QStringList weekdays = {"一", "二", "三", "四", "五", "六", "日"};
        const QDate day = dayAt(section);
        return day.toString(QStringLiteral("MM-dd")) + QLatin1Char(' ') +
               weekdays.value(day.dayOfWeek() - 1);
    }
    if (section < 0 || section >= m_cars.size()) return {};
    return m_cars[section].plate + QLatin1Char(' ') + m_cars[section].name;
}
