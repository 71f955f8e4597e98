#include "support/TdsLoginStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

namespace {

bool readExactly(int fd, char* into, int size) {
    int done = 0;
    while (done < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return false;
        const ssize_t n = ::recv(fd, into + done, size_t(size - done), 0);
        if (n <= 0) return false;
        done += int(n);
    }
    return true;
}

// One TDS message: packets of an 8-byte header each, until the end-of-message status bit.
bool readMessage(int fd, quint8* type, QByteArray* payload) {
    payload->clear();
    for (;;) {
        char header[8];
        if (!readExactly(fd, header, 8)) return false;
        *type = quint8(header[0]);
        const int length = (quint8(header[2]) << 8) | quint8(header[3]);
        if (length < 8) return false;
        QByteArray body(length - 8, Qt::Uninitialized);
        if (!readExactly(fd, body.data(), body.size())) return false;
        payload->append(body);
        if (header[1] & 0x01) return true;
    }
}

void sendMessage(int fd, quint8 type, const QByteArray& payload) {
    QByteArray packet;
    const int length = payload.size() + 8;
    packet.append(char(type)).append(char(0x01));
    packet.append(char(length >> 8)).append(char(length & 0xff));
    packet.append(4, '\0');
    packet[6] = 1;
    packet.append(payload);
    ::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL);
}

// VERSION and ENCRYPTION (not supported), so the login that follows is in clear.
QByteArray preloginAnswer() {
    QByteArray a;
    const char options[] = {0x00,      0x00, 0x0B, 0x00, 0x06,  // VERSION at 11, 6 bytes
                            0x01,      0x00, 0x11, 0x00, 0x01,  // ENCRYPTION at 17, 1 byte
                            char(0xFF)};
    a.append(options, sizeof options);
    const char version[] = {0x10, 0x00, 0x07, char(0xD0), 0x00, 0x00};
    a.append(version, sizeof version);
    a.append(char(0x02));  // ENCRYPT_NOT_SUP
    return a;
}

quint16 le16(const QByteArray& b, int at) {
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

QString field(const QByteArray& login, int at, bool scrambled) {
    const int offset = le16(login, at);
    const int chars = le16(login, at + 2);
    if (offset + chars * 2 > login.size()) return {};
    QByteArray bytes = login.mid(offset, chars * 2);
    if (scrambled) {
        // The password's bytes have their nibbles swapped and are XORed with 0xA5.
        for (char& c : bytes) {
            const quint8 x = quint8(c) ^ 0xA5;
            c = char(quint8((x << 4) | (x >> 4)));
        }
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), chars);
}

}  // namespace

TdsLoginStandIn::TdsLoginStandIn() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 4);
    socklen_t size = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

TdsLoginStandIn::~TdsLoginStandIn() {
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

void TdsLoginStandIn::serve() {
    while (!m_stop && !m_received) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        quint8 type = 0;
        QByteArray payload;
        while (readMessage(fd, &type, &payload)) {
            if (type == 0x12) {  // PRELOGIN
                sendMessage(fd, 0x04, preloginAnswer());
            } else if (type == 0x10 && payload.size() >= 94) {  // LOGIN7
                m_login.user = field(payload, 40, false);
                m_login.password = field(payload, 44, true);
                m_login.database = field(payload, 68, false);
                m_login.port = m_port;
                m_received = true;
                break;
            } else {
                break;
            }
        }
        ::close(fd);
    }
}

std::optional<TdsLoginStandIn::Login> TdsLoginStandIn::takeLogin(int waitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!m_received && clock.elapsed() < waitMs) QThread::msleep(10);
    if (!m_received) return std::nullopt;
    return m_login;
}
