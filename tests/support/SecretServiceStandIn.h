#pragma once

#include <QProcess>
#include <QString>

// A private D-Bus session with a stand-in Secret Service on it (secret-service-standin.py):
// its one collection is locked, and each unlock is answered `delayMs` later, as a user answering
// the desktop's unlock dialog would. The process's DBUS_SESSION_BUS_ADDRESS points at it; start
// it before the keychain is first used. Both end with this object, or with the test process.
class SecretServiceStandIn {
public:
    explicit SecretServiceStandIn(int delayMs);
    ~SecretServiceStandIn();

    bool isRunning() const { return m_running; }
    const QString& whyNot() const { return m_whyNot; }
    // Locks the collection again, so the next use asks to unlock it.
    void lock();
    // From now on every attempt to store a password fails.
    void refuseWrites();

private:
    QProcess m_service;
    bool m_running = false;
    QString m_whyNot;
};
