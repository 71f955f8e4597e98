#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// A loopback stand-in for a SQL Server: it answers the pre-login of a TDS 7 client, takes the
// LOGIN7 packet that follows, decodes what it carries and hangs up. Enough to see what a client
// library really sends, without a server.
class TdsLoginStandIn {
public:
    struct Login {
        QString user;
        QString password;
        QString database;
        int port = 0;  // where the client connected
    };

    TdsLoginStandIn();
    ~TdsLoginStandIn();

    int port() const { return m_port; }
    // The login received, or nullopt when no client logged in within the time.
    std::optional<Login> takeLogin(int waitMs = 15000);

private:
    void serve();

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_received{false};
    Login m_login;
    std::thread m_thread;
};
