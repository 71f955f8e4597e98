#pragma once

#include <QString>

// Administrator passwords are stored as salted, deliberately slow hashes (Argon2id through
// libsodium). Rows from older databases may still hold the password in clear.
namespace passwords {

// The empty text when hashing fails (the memory it needs cannot be had).
QString hash(const QString& password);
bool isHash(const QString& stored);
// Exact, case-sensitive comparison; a clear-text stored value is compared as it is.
bool verify(const QString& stored, const QString& typed);
// How many hashes have been verified so far: tests count the work a refusal costs.
int verificationCount();
// Tests hash thousands of times; they may use the cheapest cost the library allows.
void useMinimalCostForTests(bool on);
// Makes hash() fail as it does when the memory for it cannot be had.
void failHashingForTests(bool on);

}  // namespace passwords
