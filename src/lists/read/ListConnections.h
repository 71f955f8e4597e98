#pragma once

#include <QString>
#include <memory>

#include "lists/read/ListLoader.h"
#include "data/ConnectionSettings.h"

class Database;

// The connections the list loads read through. A new one costs the first rows of a list a server
// session's start and its settings; so a connection whose load ended in good order waits here
// for the next load to the same database, which takes it for itself alone. One the server has
// ended meanwhile is replaced without a word: the load runs once more on a new connection.
namespace listconnections {
// Opens one for these settings on a worker, so that the first list of a session finds it.
void prepare(const ConnectionSettings& settings);
// Closes the connections that wait (also done when the application ends).
void closeIdle();
// How many wait, for the tests.
int idleCount();

// For the loads themselves, on their worker threads.
// The settings a list connection is opened with.
ConnectionSettings settingsFor(ConnectionSettings settings);
// A waiting connection to the same database that still looks usable, taken over by this thread;
// null when none is.
std::unique_ptr<Database> take(const ConnectionSettings& settings);
// A new connection, open, or null with the failure that kept it from opening.
std::unique_ptr<Database> open(const ConnectionSettings& settings, QString* error);
// Keeps a connection whose load has ended in good order for the next one; closes it otherwise.
void giveBack(std::unique_ptr<Database> db, const ListLoader::Outcome& outcome);
// Closes the waiting connections to that database: whatever ended one has ended them all.
void closeWaitingFor(const ConnectionSettings& settings);
}  // namespace listconnections
