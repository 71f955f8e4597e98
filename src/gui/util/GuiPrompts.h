#pragma once

#include "data/UserPrompts.h"

// The connection set-up's questions as the program's own input boxes and message boxes.
class GuiPrompts : public UserPrompts {
public:
    QString ask(const QString& prompt, const QString& offered, bool secret) override;
    void tell(const QString& message) override;
    // A window "prgWaiting" with the message and a cancel button.
    bool waitFor(const QString& message, const std::function<bool()>& answered) override;
};
