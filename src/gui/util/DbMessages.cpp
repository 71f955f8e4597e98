#include "gui/util/DbMessages.h"

#include "data/Database.h"
#include "gui/util/Dialogs.h"

bool ShowDbError(const Database& db) {
    return ShowDbError(db.lastError());
}

bool ShowDbError(const QString& driverText) {
    ShowMsg(driverText.isEmpty() ? QStringLiteral("数据库操作失败。") : driverText,
            msgstyle::kInformation);
    return false;
}
