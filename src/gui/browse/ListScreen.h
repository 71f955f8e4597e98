#pragma once

#include <QWidget>
#include <memory>

#include "gui/browse/ListGrid.h"
#include "gui/browse/ListScreenConfig.h"
#include "lists/read/ListBatching.h"

class ListController;
class ListFilter;
class ListModel;
struct ListViewChange;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

// A browsing screen over one table or view: the rows load once, then the clerk filters by one
// column, sorts by header clicks, reloads, exports what is shown and opens the matching editor
// on a row. Filter and sort work on the loaded rows and never query the database.
//
// Rows load in the background: the first ones show at once, the rest follow in batches while the
// window stays usable, with the count read so far and a button to stop. Until the load ends the
// filter, the header sort and the print button wait (they would see only part of the rows); a
// stopped or failed load keeps the rows read so far.
//
// On a large list a sort or a filter is computed on a worker: the grid keeps its rows meanwhile,
// and one that takes longer than a moment says so under the grid ("正在排序…", "正在筛选…"). A
// newer click overtakes one still running.
class ListScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(ListScreen)

public:
    explicit ListScreen(ListScreenConfig config, QWidget* parent = nullptr);
    ~ListScreen() override;

    const ListScreenConfig& config() const { return m_config; }
    ListModel* model() const { return m_model; }
    QTableView* grid() const { return m_grid; }

    // The sort state kept in cmdPrint's "Tag": "", "排序-升" or "排序-降".
    QString sortState() const;

    bool isLoading() const;
    // A sort or filter is being computed on a worker.
    bool isBusy() const;

signals:
    // A load has ended: every row is in, or it was stopped or failed.
    void loadFinished();

public slots:
    // Runs the base query again: every row, unfiltered and unsorted. The chooser, the filter
    // value and the sort state stay as they are.
    void DataRefresh();

    void cmdFilter_Click();
    void cmdBack_Click();
    void cmdPrint_Click();
    void cmdClose_Click();
    void DG_Click();
    void DG_HeadClick(int column);
    void DG_DblClick();
    // Stops the running load; the rows read so far stay.
    void cmdCancelLoad_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void layOutControls();
    void fillChooser();
    QString chooserText() const;
    void setChooserText(const QString& text);
    void followCurrentColumn();
    void showBatch(bool first);
    void showSettled(const ListReadOutcome& outcome, bool noBatch);
    void showUnsorted();
    void setLoadingControls(bool loading);
    void showLoadStatus(const QString& text);
    void runViewChange(std::shared_ptr<ListViewChange> change, const QString& busyText);
    void showViewChanged();

    ListScreenConfig m_config;
    ListModel* m_model = nullptr;
    ListController* m_controller = nullptr;  // the loads, sorts and filters behind the grid
    QLabel* m_label = nullptr;
    QComboBox* m_chooser = nullptr;
    QLineEdit* m_value = nullptr;
    QPushButton* m_filter = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_gridCaption = nullptr;
    ListGrid* m_grid = nullptr;
    QLabel* m_loadStatus = nullptr;
    QPushButton* m_cancelLoad = nullptr;
    bool m_loaded = false;
    QString m_loadNote;             // what the strip says once a load has ended
    QTimer* m_busyDelay = nullptr;  // shows the busy line only for a long change
    QString m_busyText;
};
