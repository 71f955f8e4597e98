#pragma once

#include <QString>

// What the connection set-up needs from the user, without knowing about windows: the shell
// answers with input boxes and message boxes, tests with scripted answers.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // The text when OK is pressed; Cancel gives the empty text.
    virtual QString ask(const QString& prompt, const QString& offered, bool secret) = 0;
    virtual void tell(const QString& message) = 0;
    // A line on what a long step is doing (upgrading the database), without waiting for an answer.
    virtual void progress(const QString& line) { Q_UNUSED(line); }
};
