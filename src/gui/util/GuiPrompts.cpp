#include "gui/util/GuiPrompts.h"

#include "gui/util/Dialogs.h"

QString GuiPrompts::ask(const QString& prompt, const QString& offered, bool secret) {
    return inputPrompt(prompt, offered, secret);
}

void GuiPrompts::tell(const QString& message) {
    ShowMsg(message, msgstyle::kInformation);
}
