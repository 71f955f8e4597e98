#include "lists/ListModel.h"

#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>
#include <mutex>
#include <numeric>

#include "lists/storage/ListData.h"
#include "lists/storage/ListSnapshot.h"
#include "lists/view/ListSort.h"
#include "lists/jobs/ListWorkers.h"

// The loaded rows and a batch that turns a text column plain, joined on a worker while the window
// shows the rows it has: a copy (which shares the columns' full chunks) takes the batch. The
// model changes nothing of the rows meanwhile; it keeps the batches that come.
struct ListModel::Growth {
    std::mutex mutex;
    ListModel* model;  // null once the model has dropped it
    std::shared_ptr<const ListData> from;
    std::shared_ptr<ListData> batch;
    std::shared_ptr<ListData> grown;
};

ListModel::ListModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_data(std::make_shared<const ListData>()),
      m_showTimer(new QTimer(this)) {
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, &ListModel::showLoadedRows);
}

ListModel::~ListModel() {
    dropGrowth();
    listworkers::release(std::move(m_data));
}

void ListModel::dropGrowth() {
    if (m_growth) {
        std::lock_guard<std::mutex> lock(m_growth->mutex);
        m_growth->model = nullptr;
    }
    m_growth.reset();
    m_waiting.clear();
    m_finishWaiting = false;
    m_showTimer->stop();
}

void ListModel::setListData(std::shared_ptr<const ListData> data) {
    dropGrowth();
    ++m_generation;
    m_growing = nullptr;
    m_replaceOnBatch = false;
    replaceData(std::move(data));
}

void ListModel::replaceData(std::shared_ptr<const ListData> data) {
    beginResetModel();
    std::shared_ptr<const ListData> previous = std::move(m_data);
    m_data = data ? std::move(data) : std::make_shared<const ListData>();
    m_filter.reset();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_sorted.reset();
    m_targetFilter.reset();
    m_targetSortColumn = -1;
    m_targetSortOrder = Qt::AscendingOrder;
    ++m_request;
    ++m_rowsGeneration;
    m_sortCache.reset();
    showViewOrder();
    endResetModel();
    m_showTimer->stop();
    m_sinceShown.start();
    listworkers::release(std::move(previous));
}

quint64 ListModel::beginLoad() {
    dropGrowth();
    ++m_generation;
    m_growing = nullptr;
    m_replaceOnBatch = true;
    return m_generation;
}

bool ListModel::appendBatch(quint64 generation, std::shared_ptr<ListData> batch) {
    if (generation != m_generation || !batch) return false;
    if (m_replaceOnBatch) {
        m_replaceOnBatch = false;
        // Storage of the model's own: nobody else may hold it while it grows.
        auto own = std::make_shared<ListData>(std::move(*batch));
        m_growing = own.get();
        replaceData(std::move(own));
        return true;
    }
    if (!m_growing) return false;
    if (batch->rowCount() == 0) return true;
    if (isSettling() || m_appendedThisTurn) {
        m_waiting.push_back(std::move(batch));
        return true;
    }
    insertRows(std::move(batch));
    return true;
}

void ListModel::noteAppended() {
    m_appendedThisTurn = true;
    if (m_turnEndPending) return;
    m_turnEndPending = true;
    // A timer runs once the events already queued are handled: batches that a fast load posted
    // meanwhile go in one per turn, and the window paints and answers between them.
    QTimer::singleShot(0, this, [this] {
        m_turnEndPending = false;
        m_appendedThisTurn = false;
        drainWaiting();
    });
}

void ListModel::rowsChanged() {
    // A view change prepared before these rows came is refused from here on.
    ++m_rowsGeneration;
    ++m_request;
    m_targetFilter = m_filter;
    m_targetSortColumn = m_sortColumn;
    m_targetSortOrder = m_sortOrder;
    m_sortCache.reset();
}

void ListModel::insertRows(std::shared_ptr<ListData> batch) {
    if (!m_filter && m_sortColumn < 0 && m_data->rowCount() >= kGrowOnWorkerRows &&
        !m_growing->fitsInPlace(*batch)) {
        startGrowth(std::move(batch));
        return;
    }
    if (m_data.use_count() > 1) {
        // A snapshot still reads these rows, perhaps on another thread: grow a copy instead,
        // which shares every full chunk with it.
        auto copy = std::make_shared<ListData>(*m_growing);
        m_growing = copy.get();
        m_data = std::move(copy);
    }
    rowsChanged();
    if (m_filter || m_sortColumn >= 0) {
        // The screen offers neither while loading; done anyway, the new rows take their places.
        beginResetModel();
        m_growing->appendRows(std::move(*batch));
        if (m_sortColumn >= 0)
            m_sorted = std::make_shared<const std::vector<int>>(
                sortedRows(*m_data, m_sortColumn, m_sortOrder));
        showViewOrder();
        endResetModel();
        noteAppended();
        return;
    }
    m_growing->appendRows(std::move(*batch));
    dropBatch(std::move(batch));
    showAppended();
    noteAppended();
}

void ListModel::dropBatch(std::shared_ptr<ListData> batch) {
    // Its first chunks, emptied, are still mapped memory of their own: unmapping them waits
    // while a worker frees what a growth or an earlier list left behind, and that wait is for a
    // worker to make.
    if (batch.use_count() == 1 && m_data->rowCount() >= kShowInStepsRows)
        listworkers::pool()->start([batch = std::move(batch)]() mutable { batch.reset(); });
}

void ListModel::showAppended() {
    if (rowCount() < kShowInStepsRows) {
        showLoadedRows();
        return;
    }
    // A timer, not at once: the grid takes the rows in a turn of its own, apart from the batch.
    if (!m_showTimer->isActive())
        m_showTimer->start(int(qMax<qint64>(0, kShowEveryMs - m_sinceShown.elapsed())));
}

void ListModel::showLoadedRows() {
    m_showTimer->stop();
    // A filtered or sorted list shows every row already.
    if (!m_inOrder) return;
    const int shown = m_inOrderRows;
    const int loaded = m_data->rowCount();
    if (loaded <= shown) return;
    beginInsertRows({}, shown, loaded - 1);
    m_inOrderRows = loaded;
    endInsertRows();
    m_sinceShown.start();
}

void ListModel::startGrowth(std::shared_ptr<ListData> batch) {
    auto growth = std::make_shared<Growth>();
    growth->model = this;
    growth->from = m_data;
    growth->batch = std::move(batch);
    m_growth = growth;
    // Below the window's priority, as the reading is: the rows wait for it anyway.
    listworkers::startLoad([growth] {
        auto grown = std::make_shared<ListData>(*growth->from);
        grown->appendRows(std::move(*growth->batch));
        growth->grown = std::move(grown);
        // Held while posting: dropGrowth() waits for it, so the model is alive here.
        std::lock_guard<std::mutex> lock(growth->mutex);
        if (!growth->model) return;
        QMetaObject::invokeMethod(
            growth->model,
            [growth] {
                if (growth->model)
                    growth->model->landGrowth(growth);
                else
                    listworkers::release(std::move(growth->grown));
            },
            Qt::QueuedConnection);
    });
}

void ListModel::landGrowth(const std::shared_ptr<Growth>& growth) {
    if (growth != m_growth) {
        listworkers::release(std::move(growth->grown));
        return;
    }
    m_growth.reset();
    growth->from.reset();
    showGrown(std::move(growth->grown));
    drainWaiting();
}

void ListModel::drainWaiting() {
    if (m_growth) return;
    // The batches that came meanwhile, in order, one each time round the event loop: many of
    // them in one go would hold the window up as long as the growth they waited for.
    if (!m_waiting.empty() && !m_appendedThisTurn) {
        std::shared_ptr<ListData> next = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        insertRows(std::move(next));
    }
    if (!isSettling() && m_finishWaiting) {
        m_finishWaiting = false;
        settle();
    }
}

void ListModel::showGrown(std::shared_ptr<ListData> grown) {
    rowsChanged();
    // The rows shown are the same in both: only the pointer changes under the grid.
    std::shared_ptr<const ListData> previous = std::move(m_data);
    m_growing = grown.get();
    m_data = std::move(grown);
    showAppended();
    noteAppended();
    listworkers::release(std::move(previous));
}

void ListModel::settle() {
    showLoadedRows();
    m_growing = nullptr;
    emit loadSettled(m_generation);
}

bool ListModel::finishLoad(quint64 generation, std::shared_ptr<ListData> columns) {
    if (generation != m_generation) return false;
    if (m_replaceOnBatch) {
        m_replaceOnBatch = false;
        replaceData(std::move(columns));
    }
    if (isSettling())
        m_finishWaiting = true;
    else
        settle();
    return true;
}

int ListModel::columnIndex(const QString& name) const {
    return m_data->columnIndex(name);
}

ColumnKind ListModel::columnKind(int column) const {
    return m_data->columnKind(column);
}

void ListModel::showViewOrder() {
    const std::vector<int>* base = m_sortColumn >= 0 ? m_sorted.get() : nullptr;
    m_inOrder = !m_filter && !base;
    m_inOrderRows = m_inOrder ? m_data->rowCount() : 0;
    if (m_filter)
        m_order = m_filter->select(*m_data, base);
    else if (base)
        m_order = *base;
    else
        std::vector<int>().swap(m_order);
}

ListFilter::Outcome ListModel::applyFilter(int column, const QString& value) {
    if (column < 0 || column >= m_data->columnCount()) return ListFilter::Outcome::NotFilterable;
    ListFilter filter;
    const ListFilter::Outcome outcome = ListFilter::make(*m_data, column, value, &filter);
    if (outcome != ListFilter::Outcome::Ready) return outcome;
    const std::shared_ptr<ListViewChange> change = prepareFilter(std::move(filter));
    change->compute();
    apply(change);
    return outcome;
}

void ListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= m_data->columnCount()) return;
    const std::shared_ptr<ListViewChange> change = prepareSort(column, order);
    change->compute();
    apply(change);
}

std::shared_ptr<ListViewChange> ListModel::prepare(ListViewChange::Kind kind) {
    auto change = std::make_shared<ListViewChange>();
    change->kind = kind;
    change->rowsGeneration = m_rowsGeneration;
    change->request = ++m_request;
    change->data = m_data;
    change->sortColumn = m_targetSortColumn;
    change->sortOrder = m_targetSortOrder;
    change->filter = m_targetFilter;
    if (m_targetSortColumn >= 0) {
        if (m_sortCache && m_sortCacheColumn == m_targetSortColumn &&
            m_sortCacheOrder == m_targetSortOrder)
            change->sorted = m_sortCache;
        else if (m_sorted && m_sortColumn == m_targetSortColumn && m_sortOrder == m_targetSortOrder)
            change->sorted = m_sorted;
    }
    return change;
}

std::shared_ptr<ListViewChange> ListModel::prepareSort(int column, Qt::SortOrder order) {
    m_targetSortColumn = column;
    m_targetSortOrder = order;
    return prepare(ListViewChange::Kind::Sort);
}

std::shared_ptr<ListViewChange> ListModel::prepareFilter(ListFilter filter) {
    m_targetFilter = std::move(filter);
    return prepare(ListViewChange::Kind::Filter);
}

void ListModel::takeView(ListViewChange& change) {
    m_filter = change.filter;
    m_sortColumn = change.sortColumn;
    m_sortOrder = change.sortOrder;
    m_sorted = change.sorted;
    m_order = std::move(change.order);
    m_inOrder = false;
}

bool ListModel::apply(const std::shared_ptr<ListViewChange>& change) {
    if (!change || change->rowsGeneration != m_rowsGeneration || change->data != m_data)
        return false;
    if (change->sorted) {
        m_sortCache = change->sorted;
        m_sortCacheColumn = change->sortColumn;
        m_sortCacheOrder = change->sortOrder;
    }
    if (change->request != m_request) return false;
    // The change orders every loaded row: the grid must have heard of them all before.
    showLoadedRows();

    if (change->kind == ListViewChange::Kind::Filter) {
        beginResetModel();
        takeView(*change);
        endResetModel();
        return true;
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> records;
    records.reserve(size_t(before.size()));
    for (const QModelIndex& i : before) records.push_back(recordRow(i.row()));

    takeView(*change);

    if (!before.isEmpty()) {
        std::vector<int> newRow(size_t(m_data->rowCount()), -1);
        for (size_t r = 0; r < m_order.size(); ++r) newRow[size_t(m_order[r])] = int(r);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int row = newRow[size_t(records[size_t(i)])];
            after.append(row < 0 ? QModelIndex() : index(row, before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

QVariant ListModel::value(int viewRow, int column) const {
    if (viewRow < 0 || viewRow >= rowCount() || column < 0 || column >= columnCount()) return {};
    return m_data->value(recordRow(viewRow), column);
}

std::shared_ptr<const TableSnapshot> ListModel::snapshot() const {
    if (!m_inOrder) return std::make_shared<const ListSnapshot>(m_data, m_order);
    std::vector<int> rows(static_cast<size_t>(m_inOrderRows));
    std::iota(rows.begin(), rows.end(), 0);
    return std::make_shared<const ListSnapshot>(m_data, std::move(rows));
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_inOrder ? m_inOrderRows : int(m_order.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_data->columnCount();
}

void ListModel::setShownText(const QString& column, ShownText shown) {
    m_shown.insert(column, shown);
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && !m_shown.isEmpty())) {
        const QString text = m_data->text(recordRow(index.row()), index.column());
        const ShownText shown = m_shown.value(m_data->columnName(index.column()));
        if (shown) return shown(text);
        if (role == Qt::DisplayRole) return text;
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        const ColumnKind kind = m_data->columnKind(index.column());
        if (kind == ColumnKind::Integer || kind == ColumnKind::Real)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount())
        return m_data->columnName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
