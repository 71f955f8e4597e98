#pragma once

#include <QString>

#include "data/IniFile.h"

// The program's settings file UserDefault.ini, section UserDefault.
namespace settings {

inline const QString kSection = QStringLiteral("UserDefault");
inline const QString kFileName = QStringLiteral("UserDefault.ini");

inline const QString kSqlUser = QStringLiteral("SqlUser");
inline const QString kSqlPassword = QStringLiteral("SqlPSW");
inline const QString kSqlServer = QStringLiteral("SqlServer");
inline const QString kSqlDatabase = QStringLiteral("SqlDataBase");
// Our own keys: which Qt SQL driver to use (QSQLITE, QPSQL or QODBC), the ODBC driver's name for
// QODBC, and whether the desktop's keychain may hold the server password.
inline const QString kSqlDriver = QStringLiteral("SqlDriver");
inline const QString kOdbcDriver = QStringLiteral("SqlOdbcDriver");
inline const QString kUseKeychain = QStringLiteral("UseKeychain");
// The shop as its printed papers name it; an empty name means the product title.
inline const QString kShopName = QStringLiteral("ShopName");
inline const QString kShopAddress = QStringLiteral("ShopAddress");
inline const QString kShopPhone = QStringLiteral("ShopPhone");
// What one eighth of a tank missing at return costs, suggested as the fuel charge; 0 or no
// entry: no suggestion.
inline const QString kFuelPricePerEighth = QStringLiteral("FuelPricePerEighth");

// The login name of a connection that failed, offered when the four settings are asked again.
inline const QString kSqlLastUser = QStringLiteral("SqlLastUser");

// The program directory with a trailing "/". Tests and installed copies may point it elsewhere.
QString AppDir();
void setAppDir(const QString& dir);  // empty text: the executable's directory again

// The settings file: the program directory's copy when there is one, else the per-user
// configuration directory's; a new file goes to the program directory only when it is writable.
QString settingsFilePath();

// Whether the settings file may be used: a missing file may; an existing one only when it is
// owned by this user (or root), writable by nobody else, readable and text. The failure names
// the file, and its owner and permissions or the reason; the program then stops.
Result<> checkSettingsFile();

// The per-user directory where the embedded database is created, private to its owner.
QString dataDirectory();

QString ReadSetting(const QString& key);
Result<> WriteSetting(const QString& key, const QString& value);

}  // namespace settings
