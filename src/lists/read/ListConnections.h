#pragma once

#include <QString>
#include <memory>

#include "data/ConnectionSettings.h"
#include "lists/read/ListBatching.h"

class Database;

// The connections the list loads read through. A new one costs the first rows of a list a server
// session's start and its settings; so a connection whose load ended in good order waits here
// for the next load to the same database, which takes it for itself alone. One the server has
// ended meanwhile is replaced without a word: the load runs once more on a new connection.
namespace listconnections {
// Closes the connections that wait (also done when the application ends).
void closeIdle();
// How many wait, for the tests.
int idleCount();
// Whether one for these (list connection) settings waits.
bool isWaiting(const ConnectionSettings& settings);

// For the loads themselves, on their worker threads.
// The settings a list connection is opened with.
ConnectionSettings settingsFor(ConnectionSettings settings);
// A waiting connection to the same database that still looks usable, taken over by this thread;
// null when none is.
std::unique_ptr<Database> take(const ConnectionSettings& settings);
// A new connection, open, or the failure that kept it from opening.
Result<std::unique_ptr<Database>> open(const ConnectionSettings& settings);
// Keeps a connection whose load has ended in good order for the next one; closes it otherwise.
void giveBack(std::unique_ptr<Database> db, const ListReadOutcome& outcome);
// Closes the waiting connections to that database: whatever ended one has ended them all.
void closeWaitingFor(const ConnectionSettings& settings);
}  // namespace listconnections
