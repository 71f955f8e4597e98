#include "gui/booking/FleetCalendarWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "data/Database.h"
#include "data/Schema.h"
#include "gui/booking/BookingEditor.h"
#include "gui/booking/FleetCalendarModel.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/WorkerReads.h"

namespace {

const int kSpanDays[] = {7, 14, 31};

// Paints the cells, then the line of now across today's column.
class NowLine : public QStyledItemDelegate {
public:
    NowLine(FleetCalendarModel* model, std::function<QDateTime()> clock, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_clock(std::move(clock)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QDateTime now = m_clock();
        if (m_model->dayAt(index.column()) != now.date()) return;
        const double part = now.time().msecsSinceStartOfDay() / 86400000.0;
        const int x = option.rect.left() + int(option.rect.width() * part);
        painter->save();
        painter->setPen(QPen(QColor(0xc0, 0, 0), 2));
        painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
        painter->restore();
    }

private:
    FleetCalendarModel* m_model;
    std::function<QDateTime()> m_clock;
};

}  // namespace

FleetCalendarWindow::FleetCalendarWindow(QWidget* parent)
    : QWidget(parent), m_clock([] { return QDateTime::currentDateTime(); }) {
    setObjectName(kName);
    setWindowTitle(QStringLiteral("车辆排班"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_firstDay = m_clock().date();

    auto* top = new QHBoxLayout;
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("txtFilter"));
    m_filter->setPlaceholderText(QStringLiteral("车牌号码或车辆名称"));
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("cboStatus"));
    m_status->addItem(QStringLiteral("全部"), QString());
    for (const QString& s : {schema::kCarAvailable, schema::kCarInUse, schema::kCarRepair})
        m_status->addItem(s, s);
    m_span = new QComboBox(this);
    m_span->setObjectName(QStringLiteral("cboSpan"));
    m_span->addItems({QStringLiteral("一周"), QStringLiteral("两周"), QStringLiteral("一月")});
    m_span->setCurrentIndex(1);
    m_period = new QLabel(this);
    m_period->setObjectName(QStringLiteral("lblPeriod"));
    auto labelled = [&](const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(w);
        top->addWidget(label);
        top->addWidget(w);
    };
    labelled(QStringLiteral("车辆(&C)"), m_filter);
    labelled(QStringLiteral("状态(&S)"), m_status);
    labelled(QStringLiteral("显示(&D)"), m_span);
    top->addWidget(m_period, 1);

    m_reads = new WorkerReads(this);
    m_model = new FleetCalendarModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdSchedule"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->setItemDelegate(new NowLine(
        m_model, [this] { return m_clock(); }, m_grid));
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { openAt(i.row(), i.column()); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    connect(m_filter, &QLineEdit::textChanged, this, &FleetCalendarWindow::refresh);
    connect(m_status, &QComboBox::currentIndexChanged, this, &FleetCalendarWindow::refresh);
    connect(m_span, &QComboBox::currentIndexChanged, this, &FleetCalendarWindow::refresh);
    resize(1000, 600);
}

void FleetCalendarWindow::setClock(Clock clock) {
    m_clock = std::move(clock);
    m_firstDay = m_clock().date();
}

int FleetCalendarWindow::days() const {
    return kSpanDays[std::clamp(m_span->currentIndex(), 0, 2)];
}

void FleetCalendarWindow::moveBy(int days) {
    m_firstDay = m_firstDay.addDays(days);
    refresh();
}

void FleetCalendarWindow::refresh() {
    const QDate first = m_firstDay;
    const int span = days();
    m_period->setText(first.toString(Qt::ISODate) + QStringLiteral(" 至 ") +
                      first.addDays(span - 1).toString(Qt::ISODate));
    const FleetSchedule::Filter filter{m_filter->text().trimmed(),
                                       m_status->currentData().toString()};
    const QDateTime now = m_clock();
    m_reads->start<QList<FleetSchedule::Car>>(
        [=](Database& db) {
            return FleetSchedule::load(db, filter, QDateTime(first, QTime(0, 0)),
                                       QDateTime(first.addDays(span), QTime(0, 0)), now);
        },
        [this, first, span](Result<QList<FleetSchedule::Car>> cars) {
            showSchedule(std::move(cars), first, span);
        });
}

void FleetCalendarWindow::showSchedule(Result<QList<FleetSchedule::Car>> cars, QDate first,
                                       int days) {
    if (!cars) {
        showError(cars);
        return;
    }
    const QModelIndex current = m_grid->currentIndex();
    m_model->setSchedule(std::move(cars).value(), first, days);
    if (current.isValid())
        m_grid->setCurrentIndex(m_model->index(std::min(current.row(), m_model->rowCount() - 1),
                                               std::min(current.column(), days - 1)));
    emit refreshed();
}

bool FleetCalendarWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int column = m_grid->currentIndex().column();
        // With Shift the clerk is choosing a span to book: it ends at the edge, as moving the
        // days would drop it.
        const bool choosing = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
            case Qt::Key_PageDown:
                moveBy(days());
                return true;
            case Qt::Key_PageUp:
                moveBy(-days());
                return true;
            case Qt::Key_Right:
                if (column == days() - 1 && !choosing) {
                    moveBy(1);
                    return true;
                }
                break;
            case Qt::Key_Left:
                if (column == 0 && !choosing) {
                    moveBy(-1);
                    return true;
                }
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                bookSelection();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool FleetCalendarWindow::bookSelection() {
    const QModelIndexList chosen = m_grid->selectionModel()->selectedIndexes();
    if (chosen.isEmpty()) return false;
    const int row = chosen.first().row();
    int first = chosen.first().column(), last = first;
    for (const QModelIndex& i : chosen) {
        if (i.row() != row || m_model->barAt(i.row(), i.column())) {
            ShowMsg(QStringLiteral("请选择一辆车空闲的日期!"));
            return false;
        }
        first = std::min(first, i.column());
        last = std::max(last, i.column());
    }
    // Today's part that has passed cannot be booked: the booking starts at the next hour.
    const QDateTime now = m_clock();
    QDateTime start(m_model->dayAt(first), QTime(0, 0));
    if (start < now) start = QDateTime(now.date(), QTime(now.time().hour(), 0)).addSecs(3600);
    const QDateTime end(m_model->dayAt(last).addDays(1), QTime(0, 0));
    BookingEditor editor(this, [this] { return m_clock(); });
    editor.offer(m_model->cars()[row].plate, start, end);
    editor.exec();
    refresh();
    return true;
}

void FleetCalendarWindow::openAt(int row, int column) {
    if (row < 0 || row >= m_model->rowCount()) return;
    const FleetSchedule::Bar* bar = m_model->barAt(row, column);
    QString screen = screens::kCarEditor;
    qint64 id = m_model->cars()[row].id;
    if (bar && bar->kind == FleetSchedule::Bar::Kind::Booking) {
        screen = screens::kBookingEditor;
        id = bar->id;
    } else if (bar && bar->kind != FleetSchedule::Bar::Kind::Repair) {
        screen = screens::kRentalEditor;
        id = bar->id;
    }
    QPointer<QDialog> editor = ScreenRegistry::createEditor(screen, this);
    if (!editor) return;
    setRecordCondition(editor, id);
    editor->exec();
    delete editor.data();
    refresh();
}
