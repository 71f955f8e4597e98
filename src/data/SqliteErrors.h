#pragma once

#include <QString>

// What a SQLite failure means for the clerk, in words that name the file and say what to do.
// The driver's own text follows on a second line. Empty for the codes that have no such message
// (constraint violations and the like keep the driver's text as it is).
QString sqliteFailureText(int resultCode, const QString& file, const QString& driverText);

// A long wait for another program's lock: told while it lasts, and the clerk may give up.
// Set by the window layer; called only on the thread of the windows.
class BusyWaitObserver {
public:
    virtual ~BusyWaitObserver() = default;
    // Still waiting after `elapsedMs`; false gives up (the statement then fails as busy).
    virtual bool keepWaiting(int elapsedMs) = 0;
    // The statement that waited has finished, one way or the other.
    virtual void waitEnded() = 0;
};
void setBusyWaitObserver(BusyWaitObserver* observer);
BusyWaitObserver* busyWaitObserver();
