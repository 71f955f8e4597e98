#include "gui/util/DbMessages.h"

#include "gui/util/Dialogs.h"
#include "util/Messages.h"

bool showError(const Failure& failure) {
    ShowMsg(failure.text.isEmpty() ? msg::kDatabaseFailed : failure.text, msgstyle::kInformation);
    return false;
}
