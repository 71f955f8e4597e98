#pragma once

#include <QList>
#include <QTableWidget>

#include "desk/DeskReminders.h"

// The home screen's "提醒": one row per reminder (what, whose, the day, a note); a double-click
// or Enter on a row opens the car's or the customer's editor.
class ReminderPanel : public QTableWidget {
    Q_OBJECT

public:
    explicit ReminderPanel(QWidget* parent = nullptr);

    void setReminders(const QList<Reminder>& reminders);
    const QList<Reminder>& reminders() const { return m_reminders; }

signals:
    // An editor was closed: what it saved may change the reminders.
    void editorClosed();

private:
    void openRow(int row);

    QList<Reminder> m_reminders;
};
