#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/UserPrompts.h"

// The connection set-up's questions answered from a queue, and everything asked or told kept.
// An empty queue answers Cancel (the empty text).
class ScriptedPrompts : public UserPrompts {
public:
    struct Shown {
        QString text;
        QString offered;
        bool question = false;  // ask() rather than tell()
    };

    void queueInput(const QString& text) { m_answers.append(text); }
    void queueCancel() { m_answers.append(std::nullopt); }
    const QList<Shown>& shown() const { return m_shown; }
    void clear() {
        m_answers.clear();
        m_shown.clear();
    }

    QString ask(const QString& prompt, const QString& offered, bool) override {
        m_shown.append({prompt, offered, true});
        if (m_answers.isEmpty()) return QString();
        return m_answers.takeFirst().value_or(QString());
    }
    void tell(const QString& message) override { m_shown.append({message, QString(), false}); }

private:
    QList<std::optional<QString>> m_answers;
    QList<Shown> m_shown;
};
