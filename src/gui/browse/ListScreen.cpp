#include "gui/browse/ListScreen.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "data/Database.h"
#include "data/Schema.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/FlowLayout.h"
#include "gui/util/GridCellDelegate.h"
#include "gui/util/GridColumns.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/SpreadsheetExport.h"
#include "gui/util/WindowHelpers.h"
#include "lists/ListController.h"
#include "lists/ListModel.h"
#include "lists/storage/ListData.h"
#include "util/Messages.h"

namespace {

const QString kSortAscending = QStringLiteral("排序-升");
const QString kSortDescending = QStringLiteral("排序-降");

// A change that ends within this time never shows the busy line.
constexpr int kBusyDelayMs = 50;

// Where the filter row begins, in twips: the contract-return list and the query screen start
// it a little differently.
int filterIndent(ListScreenConfig::Layout layout) {
    switch (layout) {
        case ListScreenConfig::Layout::Return:
            return 960;
        case ListScreenConfig::Layout::Query:
            return 120;
        case ListScreenConfig::Layout::Standard:
            break;
    }
    return 240;
}

constexpr int kButtonWidth = 990;  // twips
constexpr int kButtonHeight = 360;

}  // namespace

ListScreen::ListScreen(ListScreenConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)) {
    setObjectName(m_config.name);
    setWindowTitle(m_config.caption);
    buildControls();
    resize(twips(12450), twips(6915));
}

ListScreen::~ListScreen() = default;

bool ListScreen::isLoading() const {
    return m_controller->isLoading();
}

bool ListScreen::isBusy() const {
    return m_controller->isBusy();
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

    m_chooser->setMinimumWidth(twips(1575));

    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("Text1"));
    m_value->setMinimumWidth(twips(3255));

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumSize(twips(kButtonWidth), twips(kButtonHeight));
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
        if (m_controller->isBusy()) showLoadStatus(m_busyText);
    });

    m_model = new ListModel(this);
    for (const auto& [column, shown] : m_config.shownAs) m_model->setShownText(column, shown);
    m_controller = new ListController(m_model, this);
    connect(m_controller, &ListController::batchShown, this, &ListScreen::showBatch);
    connect(m_controller, &ListController::loadSettled, this, &ListScreen::showSettled);
    connect(m_controller, &ListController::viewChanged, this, &ListScreen::showViewChanged);
    m_grid = new ListGrid(this);
    m_grid->setObjectName(QStringLiteral("DG"));
    m_grid->setModel(m_model);
    connect(m_grid, &ListGrid::painted, m_controller, &ListController::gridPainted);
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
    layOutControls();
}

// The filter row flows with the window's width: in a narrow window (a tile of 平铺) the buttons
// go on to a line of their own instead of out of sight.
void ListScreen::layOutControls() {
    auto* filters = new FlowLayout;
    filters->setContentsMargins(twips(filterIndent(m_config.layout)), 0, twips(60), 0);
    filters->setSpacing(twips(105));
    for (QWidget* w : std::initializer_list<QWidget*>{m_label, m_chooser, m_value, m_filter, m_back,
                                                      m_print, m_close})
        filters->addWidget(w);

    // A strip under the grid while loading, and after a load that stopped short.
    auto* status = new QHBoxLayout;
    status->setContentsMargins(twips(120), 0, 0, 0);
    status->addWidget(m_loadStatus);
    status->addWidget(m_cancelLoad);
    status->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, twips(45), 0, 0);
    layout->setSpacing(0);
    layout->addLayout(filters);
    layout->addSpacing(3);
    if (m_gridCaption) layout->addWidget(m_gridCaption);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);
}

void ListScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loaded) return;
    m_loaded = true;
    FitToMainWindow(this);
    DataRefresh();
}

QString ListScreen::sortState() const {
    return m_print->property(kTagProperty).toString();
}

void ListScreen::DataRefresh() {
    m_busyDelay->stop();
    m_controller->reload(CurrentDb().settings(), m_config.statement, m_config.values,
                         m_config.screenFirst);
    setLoadingControls(true);
    showLoadStatus(QStringLiteral("正在读取…"));
}

void ListScreen::showUnsorted() {
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    fitColumnsToContents(m_grid);
}

void ListScreen::showBatch(bool first) {
    // The first batch has replaced the previous rows: unsorted from here.
    if (first) showUnsorted();
    // The chooser is filled once, as soon as a load brings columns.
    if (m_chooser->count() == 0) fillChooser();
    showLoadStatus(QStringLiteral("正在读取… %1 行").arg(m_model->listData().rowCount()));
}

void ListScreen::showSettled(const ListReadOutcome& outcome, bool noBatch) {
    setLoadingControls(false);
    if (noBatch) showUnsorted();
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
    layout()->activate();  // the grid gives the strip its room now, not on the next turn
}

void ListScreen::showLoadStatus(const QString& text) {
    m_loadStatus->setText(text);
    m_loadStatus->setHidden(text.isEmpty());
    layout()->activate();
}

void ListScreen::cmdCancelLoad_Click() {
    if (m_controller->cancelLoad()) m_cancelLoad->setEnabled(false);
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
    if (!m_controller->run(std::move(change))) return;  // done at once
    m_busyText = busyText;
    if (m_loadStatus->isHidden() || m_loadStatus->text() == m_loadNote)
        m_busyDelay->start();
    else
        showLoadStatus(busyText);  // the line of an earlier change is still up: update it
}

void ListScreen::showViewChanged() {
    m_busyDelay->stop();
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
    m_controller->stop();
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
