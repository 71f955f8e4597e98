#pragma once

#include <QPointer>

#include "data/SqliteErrors.h"

class QDialog;

// What the clerk sees while a statement waits for another program's lock on the database file:
// a busy cursor at once and, after a second, a line with a button to give up. Installed for
// the lifetime of the object.
class BusyWaitIndicator : public BusyWaitObserver {
    Q_DISABLE_COPY(BusyWaitIndicator)

public:
    static constexpr int kShowAfterMs = 1000;
    static inline const QString kWaitingText = QStringLiteral("数据库正忙,正在等待…");

    BusyWaitIndicator();
    ~BusyWaitIndicator() override;

    bool keepWaiting(int elapsedMs) override;
    void waitEnded() override;

private:
    void showPanel();

    bool m_cursorSet = false;
    bool m_cancelled = false;
    QPointer<QDialog> m_panel;
};
