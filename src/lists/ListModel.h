#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <memory>
#include <optional>
#include <vector>

#include "lists/view/ListFilter.h"
#include "lists/view/ListViewChange.h"

class ListData;
class QTimer;
class TableSnapshot;

// The rows of one list. Filter and sort run on the loaded rows only and never query the database:
// a vector of row numbers (the view order) is all they rebuild. There is one filter at a time; a
// new one replaces it, and the sort stays in force under it.
//
// Rows may arrive in batches from a background load. Each load is a generation; a batch carries
// the generation it was read for, and one of an older generation (the window reloaded meanwhile)
// is dropped, so two loads can never mix in one grid.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY(ListModel)

public:
    explicit ListModel(QObject* parent = nullptr);
    ~ListModel() override;

    // Shows newly loaded rows, unfiltered and unsorted. Starts a new generation, so a load still
    // running is dropped.
    void setListData(std::shared_ptr<const ListData> data);
    const ListData& listData() const { return *m_data; }
    quint64 generation() const { return m_generation; }

    // Starts a load in batches and returns its generation. The rows shown stay until its first
    // batch replaces them (unfiltered, unsorted); later batches are appended as new rows, at
    // most one each turn of the event loop (the others wait meanwhile, see isSettling()). Once a
    // list is long, its new rows are shown every kShowEveryMs rather than batch by batch (the
    // grid and its row header do work for every row at each insert); listData() has them all.
    quint64 beginLoad();
    static constexpr int kShowInStepsRows = 5000;  // rows shown from which the steps start
    static constexpr int kShowEveryMs = 250;
    // False, and nothing changes, for a batch of another generation.
    bool appendBatch(quint64 generation, std::shared_ptr<ListData> batch);
    // Ends the load. When no batch came, the grid shows `columns` without rows (null: nothing).
    // The rows are frozen from here on. loadSettled() follows once every row is in, at once or
    // after the rows still waiting for their turn or for a worker.
    bool finishLoad(quint64 generation, std::shared_ptr<ListData> columns);
    // Rows of the load that wait for their turn, or for a worker to join them to the rest.
    bool isSettling() const { return m_growth != nullptr || !m_waiting.empty(); }

    // Shows the cells of the column named `column` as `shown` reads their text; sort, filter,
    // value() and the export keep the stored text.
    using ShownText = QString (*)(const QString& stored);
    void setShownText(const QString& column, ShownText shown);

    // The column of that name (ignoring case and blanks around it), -1 when there is none.
    int columnIndex(const QString& name) const;
    ColumnKind columnKind(int column) const;

    // Replaces the filter; on anything but Ready the rows and the previous filter stay.
    ListFilter::Outcome applyFilter(int column, const QString& value);
    bool isFiltered() const { return m_filter.has_value(); }

    // Orders every row by the column; the filter stays in force.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The same two in steps, for a caller that computes them on a worker (ListViewChange). Each
    // request builds on the one before, computed or not: a filter asked for while a sort is
    // still being computed filters the new order. Only the newest request is applied. Compute
    // on this thread while a load is appending rows.
    std::shared_ptr<ListViewChange> prepareSort(int column, Qt::SortOrder order);
    std::shared_ptr<ListViewChange> prepareFilter(ListFilter filter);
    // False, and nothing changes, for a change that a newer request or new rows overtook.
    bool apply(const std::shared_ptr<ListViewChange>& change);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The loaded row behind a grid row, and a cell of it (NULL an invalid QVariant).
    int recordRow(int viewRow) const { return m_inOrder ? viewRow : m_order[size_t(viewRow)]; }
    QVariant value(int viewRow, int column) const;

    // The rows as the grid shows them now, safe to read from another thread.
    std::shared_ptr<const TableSnapshot> snapshot() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void loadSettled(quint64 generation);

private:
    struct Growth;
    // Lists this long turn a text column plain on a worker: writing every row's text anew takes
    // longer than a window may stand still.
    static constexpr int kGrowOnWorkerRows = 100000;
    // Tells the grid of the loaded rows it does not show yet.
    void showLoadedRows();
    // Makes the change's filter, sort and order the model's own.
    void takeView(ListViewChange& change);
    // After rows were appended: shows them now, or in the next step of a long list.
    void showAppended();
    void dropBatch(std::shared_ptr<ListData> batch);
    void startGrowth(std::shared_ptr<ListData> batch);
    void landGrowth(const std::shared_ptr<Growth>& growth);
    void drainWaiting();
    void dropGrowth();
    void insertRows(std::shared_ptr<ListData> batch);
    void showGrown(std::shared_ptr<ListData> grown);
    void settle();
    void rowsChanged();

    // The rows the grid shows for the filter and sort in force.
    void showViewOrder();
    void replaceData(std::shared_ptr<const ListData> data);

    std::shared_ptr<const ListData> m_data;
    // m_data itself while a load appends to it; the model made it and alone may change it.
    ListData* m_growing = nullptr;
    bool m_replaceOnBatch = false;                     // the rows shown are of the previous load
    std::shared_ptr<Growth> m_growth;                  // the rows taking a batch on a worker
    std::vector<std::shared_ptr<ListData>> m_waiting;  // batches that came meanwhile
    bool m_finishWaiting = false;                      // finishLoad() came meanwhile
    // Rows went in during this turn of the event loop; later batches wait for the next.
    bool m_appendedThisTurn = false;
    bool m_turnEndPending = false;
    QTimer* m_showTimer;         // the next step of a long load's rows
    QElapsedTimer m_sinceShown;  // since rows of the load were last shown
    void noteAppended();
    std::shared_ptr<ListViewChange> prepare(ListViewChange::Kind kind);

    // What the grid shows.
    QHash<QString, ShownText> m_shown;  // by column name
    std::optional<ListFilter> m_filter;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::shared_ptr<const std::vector<int>> m_sorted;  // every row in sort order; null: unsorted
    std::vector<int> m_order;                          // the rows the grid shows, in its order
    // Every row in load order, which m_order then leaves empty: a loading list would otherwise
    // copy millions of row numbers on the window's thread each time that vector grows.
    bool m_inOrder = true;
    int m_inOrderRows = 0;
    quint64 m_generation = 0;

    // What the newest request asks for; the same as the shown state when nothing is pending.
    std::optional<ListFilter> m_targetFilter;
    int m_targetSortColumn = -1;
    Qt::SortOrder m_targetSortOrder = Qt::AscendingOrder;
    quint64 m_request = 0;
    quint64 m_rowsGeneration = 0;  // counts every change of the rows themselves
    // The last order computed, kept for the requests after it (a filter on a pending sort).
    std::shared_ptr<const std::vector<int>> m_sortCache;
    int m_sortCacheColumn = -1;
    Qt::SortOrder m_sortCacheOrder = Qt::AscendingOrder;
};
