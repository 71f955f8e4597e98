#include "util/PasswordHash.h"

#include <sodium.h>

#include <atomic>

namespace passwords {

namespace {

bool& minimalCost() {
    static bool on = false;
    return on;
}

bool& hashingFails() {
    static bool on = false;
    return on;
}

std::atomic<int>& verifications() {
    static std::atomic<int> count{0};
    return count;
}

bool ready() {
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

}  // namespace

int verificationCount() {
    return verifications();
}

void useMinimalCostForTests(bool on) {
    minimalCost() = on;
}

void failHashingForTests(bool on) {
    hashingFails() = on;
}

QString hash(const QString& password) {
    if (!ready() || hashingFails()) return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const auto ops =
        minimalCost() ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto mem =
        minimalCost() ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(out, utf8.constData(), utf8.size(), ops, mem) != 0) return {};
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2"));
}

bool verify(const QString& stored, const QString& typed) {
    if (!isHash(stored)) return stored == typed;
    if (!ready()) return false;
    ++verifications();
    const QByteArray h = stored.toLatin1();
    const QByteArray p = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), p.constData(), p.size()) == 0;
}

}  // namespace passwords
