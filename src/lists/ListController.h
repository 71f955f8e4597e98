#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include "data/ConnectionSettings.h"
#include "lists/read/ListBatching.h"

class ListLoadJob;
class ListModel;
class ListViewJob;
struct ListViewChange;

// The work behind one list screen, without the screen: loads on a worker, each a generation of
// the model's, so that a reload drops whatever an older load still sends; the hold after a
// load's first batch until the grid has painted it; and sorts and filters of a long list on a
// worker, a newer one overtaking one still running. The screen says what to do, and shows what
// the signals bring.
class ListController : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ListController)

public:
    // The model stays the caller's; this only fills and orders it.
    explicit ListController(ListModel* model, QObject* parent = nullptr);
    // The workers may still be running; from here on they post nothing.
    ~ListController() override;

    // Loads the statement's rows again, through a connection of its own to the database of
    // `settings`. A load still running is cancelled and anything it still sends is dropped; so
    // is a sort or filter still being computed on the rows being replaced.
    void reload(const ConnectionSettings& settings, const QString& statement,
                const QVariantList& values, bool screenFirst);
    // Stops the running load at its next row; the rows read so far stay. False when none runs.
    bool cancelLoad();
    // Lets go of every job, for a screen that closes.
    void stop();
    // The grid has painted: a load that holds after its first batch goes on.
    void gridPainted();

    // Applies a sort or filter: at once on a short list, else computed on a worker (false and
    // true). The model refuses a result that newer rows or a newer change have overtaken.
    bool run(std::shared_ptr<ListViewChange> change);

    bool isLoading() const { return m_job != nullptr; }
    // A sort or filter is being computed on a worker.
    bool isBusy() const { return m_viewJob != nullptr; }

    // Lists of fewer rows sort and filter at once, on the caller's thread (tests lower it).
    static void setInlineViewRows(int rows);

signals:
    // A batch of the running load is in the model; `first`: it replaced the previous rows.
    void batchShown(bool first);
    // The load has ended and every row it read is in the model. `noBatch`: none came, so the
    // previous rows were replaced by the columns alone (or by nothing).
    void loadSettled(const ListReadOutcome& outcome, bool noBatch);
    // A sort or filter computed on a worker has been applied.
    void viewChanged();

private:
    void receiveBatch(quint64 generation, std::shared_ptr<ListData> batch);
    void endLoad(quint64 generation, const ListReadOutcome& outcome);
    void settleLoad(quint64 generation);
    void dropViewJob();

    ListModel* m_model;
    std::shared_ptr<ListLoadJob> m_job;  // the running load; null when none
    quint64 m_loadGeneration = 0;
    bool m_firstBatchPending = false;
    bool m_firstPaintAwaited = false;  // the load holds until the grid has painted its first rows
    ListReadOutcome m_loadOutcome;     // of a load whose last rows are still being put in
    std::shared_ptr<ListViewJob> m_viewJob;  // the newest sort or filter on a worker
};
