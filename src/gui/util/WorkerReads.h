#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "util/Result.h"

class Database;

// A window's reads of the database, off the window's thread: each runs on a list worker with a
// connection of its own to the current database (kept for the next read as the lists keep
// theirs), and its result is handed to `done` on the window's thread. Only the newest read is
// handed on: one overtaken by a newer read, or whose window has gone, is dropped when it ends.
class WorkerReads : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(WorkerReads)

public:
    explicit WorkerReads(QObject* owner);

    template <typename T>
    void start(std::function<Result<T>(Database&)> read, std::function<void(Result<T>)> done) {
        auto result = std::make_shared<Result<T>>(Failure{});
        run(
            [read = std::move(read), result](Database* db, const Failure& notOpened) {
                *result = db ? read(*db) : Result<T>(notOpened);
                return *result ? Result<>() : Result<>(result->failure());
            },
            [result, done = std::move(done)] { done(std::move(*result)); });
    }

    // From start() until the newest read has been handed on.
    bool busy() const { return m_busy; }

signals:
    void busyChanged(bool busy);

private:
    using Read = std::function<Result<>(Database* db, const Failure& notOpened)>;
    void run(Read read, std::function<void()> deliver);
    void setBusy(bool busy);

    quint64 m_generation = 0;
    bool m_busy = false;
};
