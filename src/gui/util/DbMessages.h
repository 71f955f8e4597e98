#pragma once

#include <QString>

class Database;

// Shows the database's last error (the driver's own text) in a message box. Always returns
// false, so a handler can end with `return showDbError(db);`.
bool showDbError(const Database& db);
// The same for an error text that outlived its connection (a worker's).
bool showDbError(const QString& driverText);
