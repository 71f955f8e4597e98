#pragma once

#include <QString>
#include <functional>
#include <optional>

// Keeps the database server's password out of the settings file: in the desktop's keychain
// where there is one, nowhere otherwise (the password is then asked for at each start).
namespace secrets {

// Called when the keychain has not answered in a few seconds (it may be asking the user to
// unlock it): waits until `answered` is true and returns true, or false when the user gives up.
using Waiter = std::function<bool(const std::function<bool()>& answered)>;

bool keychainAvailable();
// nullopt when there is no entry, no keychain or no answer in time.
std::optional<QString> readPassword(const QString& account, const Waiter& waiter = {});
bool writePassword(const QString& account, const QString& password, const Waiter& waiter = {});
bool removePassword(const QString& account, const Waiter& waiter = {});

// How long the keychain may take before the waiter is called; tests shorten it.
void setAnswerDeadline(int milliseconds);

}  // namespace secrets
