#pragma once

#include <memory>

class Database;
class UserPrompts;

// Builds the process-wide connection from UserDefault.ini.
//
// With no settings file at all the embedded database is used: a SQLite file in the per-user data
// directory, created with its schema, and a settings file that points at it. A server backend
// whose SqlUser is empty asks for the four settings and stores them (the password in the
// keychain, never in the file). A connection that fails is reported and SqlUser is emptied, so
// the next start asks again; the returned Database then stays unconnected. A settings file that
// cannot be written is reported once, naming it; the values are still used for this run.
std::unique_ptr<Database> openDatabaseFromSettings(UserPrompts& prompts);
