#include "lists/read/ListConnections.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <deque>
#include <mutex>
#include <vector>

#include "data/Database.h"
#include "lists/read/PgListReader.h"

namespace {

// Enough for the lists a desk has open at once; each costs the server a session.
constexpr int kMaxIdleConnections = 2;
// A connection unused this long is closed rather than reused: the server need not keep a
// session for a desk that has stopped listing, and a firewall may have cut it meanwhile.
constexpr qint64 kIdleLifetimeMs = 10 * 60 * 1000;

struct IdleConnection {
    std::unique_ptr<Database> db;
    QDeadlineTimer expires;
};

struct IdleConnections {
    std::mutex mutex;
    std::deque<IdleConnection> waiting;  // oldest first
    bool closed = false;                 // the application is ending
};

IdleConnections& idle() {
    static IdleConnections connections;
    return connections;
}

// Closes a connection another thread let go of, on this thread.
void closeHere(std::unique_ptr<Database> db) {
    if (!db) return;
    db->takeOverOnThisThread();
    db.reset();
}

// Takes the waiting connections out that `drop` picks, and closes them on this thread.
template <typename Pick>
void closeWaiting(Pick drop) {
    std::vector<std::unique_ptr<Database>> dropped;
    {
        std::lock_guard<std::mutex> lock(idle().mutex);
        auto& waiting = idle().waiting;
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (drop(*it)) {
                dropped.push_back(std::move(it->db));
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& db : dropped) closeHere(std::move(db));
}

// The newest waiting connection to the same database, taken over by this thread; null when
// none is.
std::unique_ptr<Database> takeNewest(const ConnectionSettings& settings) {
    std::unique_ptr<Database> found;
    {
        std::lock_guard<std::mutex> lock(idle().mutex);
        auto& waiting = idle().waiting;
        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
            if (it->db->settings() == settings) {
                found = std::move(it->db);
                waiting.erase(std::next(it).base());
                break;
            }
        }
    }
    if (found) found->takeOverOnThisThread();
    return found;
}

void closeAllIdle() {
    closeWaiting([](const IdleConnection&) { return true; });
}

void closeAtExit() {
    {
        std::lock_guard<std::mutex> lock(idle().mutex);
        idle().closed = true;
    }
    closeAllIdle();
}

}  // namespace

ConnectionSettings listconnections::settingsFor(ConnectionSettings settings) {
    settings.streamResults = true;
    return settings;
}

// The ones found ended on the way are closed.
std::unique_ptr<Database> listconnections::take(const ConnectionSettings& settings) {
    closeWaiting([](const IdleConnection& c) { return c.expires.hasExpired(); });
    while (std::unique_ptr<Database> db = takeNewest(settings)) {
        if (db->isOpen() && (db->backend() != ConnectionSettings::Backend::Postgres ||
                             PgListReader::stillConnected(*db)))
            return db;
    }
    return nullptr;
}

Result<std::unique_ptr<Database>> listconnections::open(const ConnectionSettings& settings) {
    auto db = std::make_unique<Database>(settings);
    if (const auto opened = db->open(); !opened) return opened.failure();
    return db;
}

// Keeps a server connection whose load has ended in good order for the next one. An embedded
// file is opened in a moment, and a handle kept open would go on reading a file that a restore
// has replaced.
void listconnections::giveBack(std::unique_ptr<Database> db, const ListReadOutcome& outcome) {
    if (!db || !db->settings().isServer() || !db->isOpen() || db->inTransaction() ||
        !QCoreApplication::instance())
        return;
    // libpq leaves a QPSQL connection idle after a stopped read as well; what a stopped ODBC
    // cursor leaves behind is the driver's affair.
    const bool pg = db->backend() == ConnectionSettings::Backend::Postgres;
    if (!(outcome.complete() || (outcome.cancelled && pg)) || (pg && !PgListReader::canRead(*db)))
        return;
    static const bool closesAtExit = [] {
        qAddPostRoutine(closeAtExit);
        return true;
    }();
    Q_UNUSED(closesAtExit);
    std::unique_ptr<Database> evicted;
    db->letGoOfThread();
    {
        std::lock_guard<std::mutex> lock(idle().mutex);
        auto& waiting = idle().waiting;
        if (idle().closed) {
            evicted = std::move(db);
        } else {
            waiting.push_back({std::move(db), QDeadlineTimer(kIdleLifetimeMs)});
            if (int(waiting.size()) > kMaxIdleConnections) {
                evicted = std::move(waiting.front().db);
                waiting.pop_front();
            }
        }
    }
    closeHere(std::move(evicted));
}

void listconnections::closeWaitingFor(const ConnectionSettings& settings) {
    closeWaiting([&](const IdleConnection& c) { return c.db->settings() == settings; });
}

bool listconnections::isWaiting(const ConnectionSettings& settings) {
    std::lock_guard<std::mutex> lock(idle().mutex);
    for (const IdleConnection& c : idle().waiting) {
        if (c.db->settings() == settings) return true;
    }
    return false;
}

void listconnections::closeIdle() {
    closeAllIdle();
}

int listconnections::idleCount() {
    std::lock_guard<std::mutex> lock(idle().mutex);
    return int(idle().waiting.size());
}
