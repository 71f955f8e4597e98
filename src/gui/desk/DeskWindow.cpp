#include "gui/desk/DeskWindow.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

#include "data/Database.h"
#include "desk/DeskQueries.h"
#include "desk/DeskReminders.h"
#include "gui/desk/DeskChart.h"
#include "gui/desk/ReminderPanel.h"
#include "gui/util/DbMessages.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/WindowArrangement.h"
#include "gui/util/WindowHelpers.h"
#include "rental/Money.h"
#include "rental/RentalEvents.h"

namespace {

const QStringList kColumns = {
    QStringLiteral("状态"),     QStringLiteral("合同编号"), QStringLiteral("车牌号码"),
    QStringLiteral("车辆名称"), QStringLiteral("客户"),     QStringLiteral("电话"),
    QStringLiteral("还车时间"), QStringLiteral("逾期小时"), QStringLiteral("超时费用")};
// 逾期小时 and 超时费用: numbers, right-aligned as in the lists.
constexpr int kFirstNumberColumn = 7;
const QString kOverdueMark = QStringLiteral("逾期");
const QString kDueMark = QStringLiteral("待还");

// Keeps the home screen at the bottom of the area's windows and as large as the area.
class BehindOthers : public QObject {
public:
    BehindOthers(QMdiSubWindow* sub, QMdiArea* area)
        : QObject(sub), m_sub(sub), m_viewport(area->viewport()) {
        sub->installEventFilter(this);
        m_viewport->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_sub && event->type() == QEvent::ZOrderChange) {
            const QObjectList siblings = m_sub->parent()->children();
            if (!siblings.isEmpty() && siblings.first() != m_sub) m_sub->lower();
        } else if (watched == m_viewport && event->type() == QEvent::Resize) {
            if (!(m_sub->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
                FitToMainWindow(m_sub->widget());
        }
        return false;
    }

private:
    QMdiSubWindow* m_sub;
    // Only compared: while the main window closes, its events still come from an area that is
    // half destroyed, whose members may no longer be called.
    QPointer<QWidget> m_viewport;
};

QLabel* figureLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QString::fromUtf8(name));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 2.4);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QTableWidget* contractList(QWidget* parent, const char* name) {
    auto* list = new QTableWidget(0, kColumns.size(), parent);
    list->setObjectName(QString::fromUtf8(name));
    list->setHorizontalHeaderLabels(kColumns);
    list->horizontalHeaderItem(7)->setToolTip(QStringLiteral("逾期不足一小时按一小时计"));
    list->horizontalHeaderItem(8)->setToolTip(QStringLiteral("逾期小时 × 车辆超时费用"));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setTabKeyNavigation(false);
    list->verticalHeader()->setVisible(false);
    list->horizontalHeader()->setStretchLastSection(true);
    // Column widths from the first rows: measuring every row of a long overdue list would cost
    // more than reading it.
    list->horizontalHeader()->setResizeContentsPrecision(100);
    return list;
}

}  // namespace

DeskWindow::DeskWindow(QWidget* parent)
    : QWidget(parent), m_clock([] { return QDateTime::currentDateTime(); }) {
    setObjectName(kName);
    setWindowTitle(QStringLiteral("今日业务"));
    buildControls();
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmrRefresh"));
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &DeskWindow::refresh);
    m_timer->start();
    connect(&RentalEvents::instance(), &RentalEvents::changed, this, &DeskWindow::refresh);
}

void DeskWindow::buildControls() {
    auto* figures = new QGridLayout;
    const std::pair<const char*, QLabel**> cards[] = {{"正常", &m_free},
                                                      {"使用中", &m_inUse},
                                                      {"维修", &m_repair},
                                                      {"押金合计(元)", &m_deposit},
                                                      {"证件到期", &m_papersDue},
                                                      {"待保养", &m_servicesDue},
                                                      {"驾驶证到期", &m_licencesDue}};
    const char* names[] = {"lblFree",      "lblInUse",       "lblRepair",     "lblDeposit",
                           "lblPapersDue", "lblServicesDue", "lblLicencesDue"};
    for (int i = 0; i < int(std::size(cards)); ++i) {
        *cards[i].second = figureLabel(this, names[i]);
        auto* caption = new QLabel(QString::fromUtf8(cards[i].first), this);
        caption->setAlignment(Qt::AlignCenter);
        figures->addWidget(*cards[i].second, 0, i);
        figures->addWidget(caption, 1, i);
    }

    m_dueToday = contractList(this, "lstDueToday");
    m_overdue = contractList(this, "lstOverdue");
    for (QTableWidget* list : {m_dueToday, m_overdue})
        connect(list, &QAbstractItemView::activated, this, &DeskWindow::openReturn);
    auto* lists = new QHBoxLayout;
    const std::pair<const char*, QTableWidget*> captions[] = {{"今日应还", m_dueToday},
                                                              {"已逾期", m_overdue}};
    m_reminders = new ReminderPanel(this);
    connect(m_reminders, &ReminderPanel::editorClosed, this, &DeskWindow::refresh);
    const std::pair<const char*, QTableWidget*> allLists[] = {
        captions[0], captions[1], {"提醒", m_reminders}};
    for (const auto& [caption, list] : allLists) {
        auto* column = new QVBoxLayout;
        auto* title = new QLabel(QString::fromUtf8(caption), this);
        title->setBuddy(list);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        column->addWidget(list);
        lists->addLayout(column);
    }

    m_chart = new DeskChart(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setTextFormat(Qt::PlainText);  // carries the database's own error text

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    layout->addLayout(lists, 3);
    layout->addWidget(m_chart, 2);
    layout->addWidget(m_status);
    resize(twips(12000), twips(6000));
}

QMdiSubWindow* DeskWindow::showIn(QMdiArea* area, QMdiSubWindow* open) {
    if (open && area->subWindowList().contains(open)) {
        open->showNormal();
        area->setActiveSubWindow(open);
        return open;
    }
    auto* desk = new DeskWindow;
    QMdiSubWindow* sub = addChildWindow(area, desk);
    new BehindOthers(sub, area);
    windowarrangement::markAsBackdrop(sub);
    connect(sub, &QMdiSubWindow::windowStateChanged, desk,
            [desk](Qt::WindowStates before, Qt::WindowStates now) {
                if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) desk->refresh();
            });
    sub->show();
    FitToMainWindow(desk);
    sub->lower();
    SetFormCaptions();
    desk->refresh();
    return sub;
}

void DeskWindow::setClock(Clock clock) {
    m_clock = std::move(clock);
}

void DeskWindow::changeEvent(QEvent* event) {
    // The program back in front: another desk may have worked meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) refresh();
    QWidget::changeEvent(event);
}

void DeskWindow::refresh() {
    const QDateTime now = m_clock();
    Result<DeskFigures> loaded = DeskQueries(CurrentDb()).load(now);
    if (!loaded) {
        m_status->setText(QStringLiteral("未能刷新:") + loaded.failure().text);
        // A write of this desk waiting for the file's lock is already shown; its commit brings
        // the next refresh.
        if (loaded.failure().kind == Failure::Kind::Busy) return;
        // Told once: the next refresh comes within a minute, and a box each time would bury the
        // clerk's work.
        if (!m_failing) {
            m_failing = true;
            showError(loaded);
        }
        return;
    }
    Result<QList<Reminder>> reminders =
        DeskReminders(CurrentDb()).load(now.date(), DeskReminders::daysAhead());
    if (!reminders) {
        m_status->setText(QStringLiteral("未能刷新:") + reminders.failure().text);
        return;
    }
    m_failing = false;
    m_figures = std::move(loaded).value();
    m_reminders->setReminders(*reminders);
    const ReminderCounts counts = DeskReminders::counts(*reminders);
    m_papersDue->setNum(counts.papers);
    m_servicesDue->setNum(counts.services);
    m_licencesDue->setNum(counts.licences);
    showFigures();
    m_status->setText(QStringLiteral("更新于 ") + now.toString(QStringLiteral("HH:mm:ss")));
    emit refreshed();
}

void DeskWindow::showFigures() {
    m_free->setNum(m_figures.cars.available);
    m_inUse->setNum(m_figures.cars.inUse);
    m_repair->setNum(m_figures.cars.repair);
    m_deposit->setText(m_figures.deposit.fixedText());
    fillList(m_dueToday, m_figures.dueToday);
    fillList(m_overdue, m_figures.overdue);
    m_chart->setDays(m_figures.days);
}

void DeskWindow::fillList(QTableWidget* list, const QList<DeskContract>& contracts) {
    const int keepRow = list->currentRow();
    list->setRowCount(contracts.size());
    for (int r = 0; r < contracts.size(); ++r) {
        const DeskContract& c = contracts[r];
        const QStringList cells = {c.overdue ? kOverdueMark : kDueMark,
                                   c.contractNo,
                                   c.plate,
                                   c.carName,
                                   c.customer,
                                   c.phone,
                                   c.plannedReturn.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                   c.overdue ? QString::number(c.hoursLate) : QString(),
                                   c.overtime ? c.overtime->fixedText() : QString()};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (c.overdue) item->setForeground(Qt::red);
            if (col >= kFirstNumberColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (col == 0) item->setData(Qt::UserRole, c.id);
            list->setItem(r, col, item);
        }
    }
    // The last column is left to stretch to the edge: sized to its contents, it would stop
    // mid-list after a refresh.
    for (int col = 0; col + 1 < list->columnCount(); ++col) list->resizeColumnToContents(col);
    if (keepRow >= 0 && keepRow < contracts.size()) list->setCurrentCell(keepRow, 0);
}

void DeskWindow::openReturn(const QModelIndex& index) {
    auto* list = qobject_cast<QTableWidget*>(sender());
    if (!list || !index.isValid()) return;
    const QTableWidgetItem* first = list->item(index.row(), 0);
    if (!first) return;
    const qint64 id = first->data(Qt::UserRole).toLongLong();
    QPointer<QDialog> editor = ScreenRegistry::createEditor(screens::kReturn, this);
    if (!editor) return;
    setRecordCondition(editor, id);
    editor->exec();
    delete editor.data();
    refresh();
}
