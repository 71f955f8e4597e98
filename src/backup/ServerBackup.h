#pragma once

#include <QString>

#include "data/ConnectionSettings.h"

// A database on a server is backed up by the server's own tools; the program only says how.
struct ServerBackupCommands {
    QString backup;
    QString restore;
};

ServerBackupCommands serverBackupCommands(const ConnectionSettings& settings);

// The clerk's note for the backup and restore menu items on a server backend.
QString serverBackupNote(const ConnectionSettings& settings);
