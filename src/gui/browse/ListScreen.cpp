#include "gui/browse/ListScreen.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <utility>

#include "data/Database.h"
#include "data/Schema.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/GridCellDelegate.h"
#include "gui/util/GridColumns.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/SpreadsheetExport.h"
#include "gui/util/WindowHelpers.h"
#include "lists/ListModel.h"
#include "lists/jobs/ListLoadJob.h"
#include "lists/jobs/ListViewJob.h"
#include "lists/read/ListLoader.h"
#include "lists/storage/ListData.h"
#include "util/Messages.h"

namespace {

const QString kSortAscending = QStringLiteral("排序-升");
const QString kSortDescending = QStringLiteral("排序-降");

// Below this many rows a sort or a filter takes a few milliseconds: done at once.
int& inlineViewRows() {
    static int rows = 50000;
    return rows;
}

// A change that ends within this time never shows the busy line.
constexpr int kBusyDelayMs = 50;

struct Box {
    int left, top, width, height;  // twips
};

// The filter row as designed, in twips: Label1, Combo1, Text1, then the four buttons.
struct FilterRow {
    Box label, chooser, value;
    int buttonsLeft, buttonsTop;
};

FilterRow filterRow(ListScreenConfig::Layout layout) {
    switch (layout) {
        case ListScreenConfig::Layout::Return:
            return {{960, 165, 720, 195}, {1920, 45, 1575, 315}, {3720, 75, 3255, 285}, 7320, 0};
        case ListScreenConfig::Layout::Query:
            return {{120, 165, 720, 195}, {1080, 45, 1575, 315}, {2880, 75, 3255, 285}, 6480, 0};
        case ListScreenConfig::Layout::Standard:
            break;
    }
    return {{240, 210, 720, 195}, {1200, 90, 1575, 315}, {3000, 120, 3255, 285}, 6600, 45};
}

constexpr int kButtonWidth = 990;
constexpr int kButtonHeight = 360;
constexpr int kButtonStep = 1200;

QRect rectOf(const Box& b, const QWidget* w) {
    // A widget is never squeezed below the height its style needs to show its text.
    return QRect(twips(b.left), twips(b.top), twips(b.width),
                 qMax(twips(b.height), w->sizeHint().height()));
}

}  // namespace

ListScreen::ListScreen(ListScreenConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)) {
    setObjectName(m_config.name);
    setWindowTitle(m_config.caption);
    buildControls();
    resize(twips(12450), twips(6915));
}

ListScreen::~ListScreen() {
    // The workers may still be reading; from here on they post nothing to this window.
    if (m_job) m_job->detach();
    if (m_viewJob) m_viewJob->detach();
}

void ListScreen::setInlineViewRows(int rows) {
    inlineViewRows() = rows;
}

void ListScreen::buildControls() {
    m_label = new QLabel(QStringLiteral("查询筛选"), this);
    m_label->setObjectName(QStringLiteral("Label1"));

    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("Combo1"));
    if (m_config.layout == ListScreenConfig::Layout::Standard) {
        m_chooser->setEditable(true);
        m_chooser->setInsertPolicy(QComboBox::NoInsert);
        m_chooser->setCompleter(nullptr);
    }

    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("Text1"));

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_filter = button("cmdFilter", QStringLiteral("筛选(&A)"));
    m_back = button("cmdBack", QStringLiteral("返回(&S)"));
    m_print = button("cmdPrint", QStringLiteral("打印(&P)"));
    m_print->setProperty(kTagProperty, QString());
    m_close = button("cmdClose", caption::kClose);

    if (m_config.layout != ListScreenConfig::Layout::Query) {
        m_gridCaption = new QLabel(QStringLiteral("双击编辑数据"), this);
        m_gridCaption->setObjectName(QStringLiteral("DGCaption"));
        m_gridCaption->setAlignment(Qt::AlignCenter);
        m_gridCaption->setAutoFillBackground(true);
        m_gridCaption->setBackgroundRole(QPalette::Dark);
        m_gridCaption->setForegroundRole(QPalette::BrightText);
    }

    m_loadStatus = new QLabel(this);
    m_loadStatus->setTextFormat(Qt::PlainText);  // carries the database's own error text
    m_loadStatus->setObjectName(QStringLiteral("lblLoadStatus"));
    m_loadStatus->hide();
    m_cancelLoad = button("cmdCancelLoad", caption::kCancel);
    m_cancelLoad->hide();

    m_busyDelay = new QTimer(this);
    m_busyDelay->setSingleShot(true);
    m_busyDelay->setInterval(kBusyDelayMs);
    connect(m_busyDelay, &QTimer::timeout, this, [this] {
        if (m_viewJob) showLoadStatus(m_busyText);
    });

    m_model = new ListModel(this);
    for (const auto& [column, shown] : m_config.shownAs) m_model->setShownText(column, shown);
    connect(m_model, &ListModel::loadSettled, this, &ListScreen::settleLoad);
    m_grid = new ListGrid(this);
    m_grid->setObjectName(QStringLiteral("DG"));
    m_grid->setModel(m_model);
    connect(m_grid, &ListGrid::painted, this, [this] {
        if (std::exchange(m_firstPaintAwaited, false) && m_job) m_job->firstBatchShown();
    });
    m_grid->setItemDelegate(new GridCellDelegate(m_grid));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSortingEnabled(false);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // Rows of one height: the header then keeps no size per row, and a million rows arriving
    // in batches do not make it walk all its rows at each one.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    connect(m_filter, &QPushButton::clicked, this, &ListScreen::cmdFilter_Click);
    connect(m_value, &QLineEdit::returnPressed, this, &ListScreen::cmdFilter_Click);
    connect(m_back, &QPushButton::clicked, this, &ListScreen::cmdBack_Click);
    connect(m_print, &QPushButton::clicked, this, &ListScreen::cmdPrint_Click);
    connect(m_close, &QPushButton::clicked, this, &ListScreen::cmdClose_Click);
    connect(m_cancelLoad, &QPushButton::clicked, this, &ListScreen::cmdCancelLoad_Click);
    connect(m_grid, &QTableView::clicked, this, &ListScreen::DG_Click);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ListScreen::followCurrentColumn);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &ListScreen::DG_HeadClick);
    if (!m_config.editorName.isEmpty())
        connect(m_grid, &QTableView::doubleClicked, this, &ListScreen::DG_DblClick);
}

void ListScreen::placeControls() {
    const FilterRow row = filterRow(m_config.layout);
    m_label->setGeometry(twips(row.label.left), twips(row.label.top), twips(row.label.width),
                         qMax(twips(row.label.height), m_label->sizeHint().height()));
    m_chooser->setGeometry(rectOf(row.chooser, m_chooser));
    m_value->setGeometry(rectOf(row.value, m_value));
    int left = row.buttonsLeft;
    int bottom = qMax(m_chooser->geometry().bottom(), m_value->geometry().bottom());
    for (QPushButton* b : {m_filter, m_back, m_print, m_close}) {
        b->setGeometry(rectOf({left, row.buttonsTop, kButtonWidth, kButtonHeight}, b));
        bottom = qMax(bottom, b->geometry().bottom());
        left += kButtonStep;
    }
    int top = qMax(twips(row.label.top + 300), bottom + 3);
    if (m_gridCaption) {
        const int h = m_gridCaption->sizeHint().height() + 4;
        m_gridCaption->setGeometry(twips(5), top, width() - twips(5), h);
        top += h;
    }
    int bottomOfGrid = height();
    if (!m_loadStatus->isHidden()) {
        // A strip under the grid while loading, and after a load that stopped short.
        const int h = qMax(m_loadStatus->sizeHint().height(), m_cancelLoad->sizeHint().height());
        bottomOfGrid = qMax(top, height() - h - 2);
        const int labelWidth = m_loadStatus->sizeHint().width() + twips(120);
        m_loadStatus->setGeometry(twips(120), bottomOfGrid + 1, labelWidth, h);
        m_cancelLoad->setGeometry(twips(120) + labelWidth, bottomOfGrid + 1,
                                  qMax(twips(kButtonWidth), m_cancelLoad->sizeHint().width()), h);
    }
    m_grid->setGeometry(twips(5), top, qMax(0, width() - twips(5)), qMax(0, bottomOfGrid - top));
}

void ListScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loaded) return;
    m_loaded = true;
    FitToMainWindow(this);
    DataRefresh();
}

void ListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

QString ListScreen::sortState() const {
    return m_print->property(kTagProperty).toString();
}

void ListScreen::DataRefresh() {
    // A load still running is of an older generation from here on: the model drops what it
    // still sends, and it stops at its next row.
    if (m_job) m_job->cancel();
    // A sort or filter still computing is of the rows being replaced.
    if (m_viewJob) m_viewJob->detach();
    m_viewJob.reset();
    m_busyDelay->stop();
    const quint64 generation = m_model->beginLoad();
    m_loadGeneration = generation;
    m_firstBatchPending = true;
    m_firstPaintAwaited = false;
    ListLoadJob::Request request{CurrentDb().settings(), m_config.statement, m_config.values, {}};
    request.batching.screenFirst = m_config.screenFirst;
    request.holdAfterFirstBatch = true;
    m_job = ListLoadJob::start(
        this, std::move(request),
        [this, generation](std::shared_ptr<ListData> batch) {
            receiveBatch(generation, std::move(batch));
        },
        [this, generation](const ListReadOutcome& outcome) { endLoad(generation, outcome); });
    setLoadingControls(true);
    showLoadStatus(QStringLiteral("正在读取…"));
}

void ListScreen::receiveBatch(quint64 generation, std::shared_ptr<ListData> batch) {
    if (!m_model->appendBatch(generation, std::move(batch))) return;
    const bool first = std::exchange(m_firstBatchPending, false);
    if (first) {
        // The first batch has replaced the previous rows: unsorted from here.
        m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        fitColumnsToContents(m_grid);
    }
    // The chooser is filled once, as soon as a load brings columns.
    if (m_chooser->count() == 0) fillChooser();
    showLoadStatus(QStringLiteral("正在读取… %1 行").arg(m_model->listData().rowCount()));
    // The load waits with the rest until these rows are painted, in a turn of their own.
    if (first && m_job->holdsAfterFirstBatch()) m_firstPaintAwaited = true;
}

void ListScreen::endLoad(quint64 generation, const ListReadOutcome& outcome) {
    if (generation != m_loadGeneration || !m_job) return;
    m_loadOutcome = outcome;
    // The load counts as running until the model has every row in (settleLoad).
    m_model->finishLoad(generation, outcome.columns);
}

void ListScreen::settleLoad(quint64 generation) {
    if (generation != m_loadGeneration || !m_job) return;
    const ListReadOutcome outcome = std::move(m_loadOutcome);
    m_loadOutcome = {};
    m_job.reset();
    setLoadingControls(false);
    if (m_firstBatchPending) {
        m_firstBatchPending = false;
        m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        fitColumnsToContents(m_grid);
    }
    if (m_chooser->count() == 0) fillChooser();
    const int rows = m_model->listData().rowCount();
    m_loadNote.clear();
    if (outcome.cancelled)
        m_loadNote = QStringLiteral("已取消读取,只显示已读取的 %1 行。").arg(rows);
    else if (!outcome.status && rows > 0)
        m_loadNote = QStringLiteral("读取出错,只显示已读取的 %1 行。").arg(rows);
    showLoadStatus(m_loadNote);
    if (!outcome.status) showError(outcome.status.failure());
    emit loadFinished();
}

void ListScreen::setLoadingControls(bool loading) {
    // Filter, sort and print would see only part of the rows: they wait for the load.
    m_filter->setEnabled(!loading);
    m_print->setEnabled(!loading);
    m_grid->horizontalHeader()->setSectionsClickable(!loading);
    m_cancelLoad->setVisible(loading);
    m_cancelLoad->setEnabled(loading);
}

void ListScreen::showLoadStatus(const QString& text) {
    m_loadStatus->setText(text);
    m_loadStatus->setHidden(text.isEmpty());
    placeControls();
}

void ListScreen::cmdCancelLoad_Click() {
    if (!m_job) return;
    m_job->cancel();
    m_cancelLoad->setEnabled(false);
}

void ListScreen::fillChooser() {
    const QString keep = chooserText();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_chooser->addItem(m_model->headerData(c, Qt::Horizontal).toString());
    m_chooser->setCurrentIndex(-1);
    setChooserText(keep);
}

QString ListScreen::chooserText() const {
    return m_chooser->currentText();
}

void ListScreen::setChooserText(const QString& text) {
    if (m_chooser->isEditable()) {
        m_chooser->setEditText(text);
        return;
    }
    m_chooser->setCurrentIndex(m_chooser->findText(text, Qt::MatchExactly));
}

void ListScreen::cmdFilter_Click() {
    if (isLoading()) return;
    const QString field = chooserText();
    if (field.isEmpty()) return;
    const int column = m_model->columnIndex(field);
    if (column < 0) {
        ShowMsg(QStringLiteral("没有名为“%1”的字段。").arg(field.trimmed()),
                msgstyle::kInformation);
        return;
    }
    ListFilter filter;
    const ListFilter::Outcome outcome =
        ListFilter::make(m_model->listData(), column, m_value->text(), &filter);
    if (outcome == ListFilter::Outcome::NeedsValue || outcome == ListFilter::Outcome::NeedsDate) {
        ShowMsg(outcome == ListFilter::Outcome::NeedsDate
                    ? QStringLiteral("请按 2026-12-24 的格式输入日期")
                    : QStringLiteral("请输入查询条件"),
                msgstyle::kInformation);
        m_value->setFocus(Qt::OtherFocusReason);
    }
    if (outcome != ListFilter::Outcome::Ready) return;
    runViewChange(m_model->prepareFilter(std::move(filter)), QStringLiteral("正在筛选…"));
}

void ListScreen::runViewChange(std::shared_ptr<ListViewChange> change, const QString& busyText) {
    if (m_model->listData().rowCount() < inlineViewRows()) {
        change->compute();
        m_model->apply(change);
        return;
    }
    // An older change still computing is overtaken: the model would refuse its result anyway.
    if (m_viewJob) m_viewJob->detach();
    m_busyText = busyText;
    m_viewJob =
        ListViewJob::start(this, std::move(change),
                           [this](std::shared_ptr<ListViewChange> done) { viewChangeDone(done); });
    if (m_loadStatus->isHidden() || m_loadStatus->text() == m_loadNote)
        m_busyDelay->start();
    else
        showLoadStatus(busyText);  // the line of an earlier change is still up: update it
}

void ListScreen::viewChangeDone(const std::shared_ptr<ListViewChange>& change) {
    m_viewJob.reset();
    m_busyDelay->stop();
    m_model->apply(change);
    showLoadStatus(m_loadNote);
}

void ListScreen::cmdBack_Click() {
    DataRefresh();
}

void ListScreen::cmdPrint_Click() {
    if (isLoading()) return;
    // The export reads a frozen copy of the view on its own thread, so the list stays usable.
    askAndExport(this, m_model->snapshot(), m_config.caption);
}

void ListScreen::cmdClose_Click() {
    if (m_job) m_job->detach();
    m_job.reset();
    if (m_viewJob) m_viewJob->detach();
    m_viewJob.reset();
    m_model->setListData(nullptr);
    closeScreen(this);
}

void ListScreen::DG_Click() {
    followCurrentColumn();
}

void ListScreen::followCurrentColumn() {
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.column() <= 0) return;
    setChooserText(m_model->headerData(current.column(), Qt::Horizontal).toString());
}

void ListScreen::DG_HeadClick(int column) {
    if (isLoading()) return;
    if (column < 0 || column >= m_model->columnCount()) return;
    setChooserText(m_model->headerData(column, Qt::Horizontal).toString());
    // One direction for the whole screen: each click flips it, whichever column is clicked.
    const bool ascending = sortState() != kSortAscending;
    m_print->setProperty(kTagProperty, ascending ? kSortAscending : kSortDescending);
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_grid->horizontalHeader()->setSortIndicator(column, order);
    runViewChange(m_model->prepareSort(column, order), QStringLiteral("正在排序…"));
}

void ListScreen::DG_DblClick() {
    if (m_config.editorName.isEmpty()) return;
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.column() <= 0) return;
    int idColumn = m_model->columnIndex(schema::kId);
    if (idColumn < 0) idColumn = 0;
    bool ok = false;
    const qint64 id = m_model->value(current.row(), idColumn).toLongLong(&ok);
    if (!ok) return;
    QPointer<QDialog> editor = ScreenRegistry::createEditor(m_config.editorName, this);
    if (!editor) return;
    setRecordCondition(editor, id);
    editor->exec();
    delete editor.data();
    DataRefresh();
}
