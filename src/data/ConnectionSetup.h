#pragma once

#include <QString>
#include <memory>

class Database;
class UserPrompts;

// Builds the process-wide connection from UserDefault.ini.
//
// With no settings file at all the embedded database is used: a SQLite file in the per-user data
// directory, created with its schema, and a settings file that points at it. A file without
// SqlDriver but with a SqlServer is an old installation's: SQL Server through ODBC. A relative
// SQLite path is taken from the settings file's directory. A server backend whose SqlUser is
// empty asks for the four settings, offering what was tried last. A password that connects is
// kept in the keychain (also one still in the file, which is then blanked), never in the file;
// a keychain that will not keep it is told once. A connection that fails is reported and
// SqlUser is emptied, so the next start asks again; the returned Database then stays
// unconnected. A settings file that cannot be written is reported once, naming it; the values
// are still used for this run. A settings file that may not be used or cannot be read is
// reported and the program ends.
std::unique_ptr<Database> openDatabaseFromSettings(UserPrompts& prompts);

// The password prompt for a server kind ("sqlserver", "PostgreSQL").
QString askPasswordText(const QString& serverKind);

inline const QString kWaitingForKeychain =
    QStringLiteral("正在等待系统钥匙环(它可能正在请求解锁)…");
inline const QString kKeychainWriteFailed =
    QStringLiteral("无法把数据库密码保存到系统钥匙环,以后每次启动程序都会询问密码。");
inline const QString kKeychainMoveFailed = QStringLiteral(
    "无法把设置文件中的数据库密码移到系统钥匙环,密码仍保存在设置文件中(只有本用户可以读取)。");
