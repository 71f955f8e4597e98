#include "gui/util/DbMessages.h"

#include "data/Database.h"
#include "gui/util/Dialogs.h"
#include "util/Messages.h"

bool showDbError(const Database& db) {
    return showDbError(db.lastError());
}

bool showDbError(const QString& driverText) {
    ShowMsg(driverText.isEmpty() ? msg::kDatabaseFailed : driverText, msgstyle::kInformation);
    return false;
}
