#pragma once

#include <QPointer>

#include "data/UserPrompts.h"

class QLabel;

// The connection set-up's questions as the program's own input boxes and message boxes.
class GuiPrompts : public UserPrompts {
public:
    GuiPrompts() = default;
    ~GuiPrompts() override;
    QString ask(const QString& prompt, const QString& offered, bool secret) override;
    void tell(const QString& message) override;
    // A small window with the line, until the set-up is over.
    void progress(const QString& line) override;

private:
    QPointer<QLabel> m_progress;
};
