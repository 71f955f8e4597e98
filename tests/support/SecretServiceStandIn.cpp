#include "support/SecretServiceStandIn.h"

#include <signal.h>
#include <QLibrary>

SecretServiceStandIn::SecretServiceStandIn(int delayMs) {
    // The keychain library reaches a Secret Service only through libsecret, which it opens at
    // run time: without it every call fails at once and the stand-in is never asked.
    if (!QLibrary(QStringLiteral("secret-1"), 0).load()) {
        m_whyNot = QStringLiteral("libsecret-1 cannot be loaded (package libsecret-1-0)");
        return;
    }
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(CARRENTAL_SOURCE_DIR "/tests/support/secret-service-standin.py"),
         QString::number(delayMs)});
    if (!m_service.waitForStarted(5000) || !m_service.waitForReadyRead(15000)) {
        m_whyNot = QStringLiteral("stand-in: ") + m_service.errorString();
        return;
    }
    const QByteArray line = m_service.readLine().trimmed();
    if (!line.startsWith("ready ")) {
        m_whyNot = QStringLiteral("stand-in: ") + QString::fromUtf8(line);
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", line.mid(6));
    m_running = true;
}

SecretServiceStandIn::~SecretServiceStandIn() {
    if (m_service.state() == QProcess::NotRunning) return;
    m_service.closeWriteChannel();
    if (!m_service.waitForFinished(5000)) m_service.kill();
    m_service.waitForFinished(3000);
}

void SecretServiceStandIn::lock() {
    if (m_service.state() == QProcess::Running) ::kill(pid_t(m_service.processId()), SIGUSR1);
}

void SecretServiceStandIn::refuseWrites() {
    if (m_service.state() == QProcess::Running) ::kill(pid_t(m_service.processId()), SIGUSR2);
}
