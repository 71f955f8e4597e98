#include "gui/util/WorkerReads.h"

#include <QCoreApplication>
#include <QPointer>

#include "data/Database.h"
#include "lists/jobs/ListWorkers.h"
#include "lists/read/ListConnections.h"

WorkerReads::WorkerReads(QObject* owner) : QObject(owner) {}

void WorkerReads::run(Read read, std::function<void()> deliver) {
    const quint64 generation = ++m_generation;
    setBusy(true);
    // The window's own settings, not a streaming list's: the result is read whole, and a
    // server cursor (psqlODBC's declare and fetch) would plan the statement for its first rows.
    const ConnectionSettings settings = CurrentDb().settings();
    QPointer<WorkerReads> self(this);
    listworkers::startLoad([=] {
        std::unique_ptr<Database> db = listconnections::take(settings);
        Failure notOpened;
        if (!db) {
            Result<std::unique_ptr<Database>> opened = listconnections::open(settings);
            if (opened)
                db = std::move(opened).value();
            else
                notOpened = opened.failure();
        }
        ListReadOutcome outcome;
        outcome.status = read(db.get(), notOpened);
        if (db) listconnections::giveBack(std::move(db), outcome);
        // The result is handed over, or dropped, on the window's thread, which owns `self`.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [self, generation, deliver] {
                if (!self || generation != self->m_generation) return;
                self->setBusy(false);
                deliver();
            });
    });
}

void WorkerReads::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    emit busyChanged(busy);
}
