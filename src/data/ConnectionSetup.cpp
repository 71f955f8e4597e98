#include "data/ConnectionSetup.h"

#include <QDir>
#include <QFileInfo>

#include "data/Database.h"
#include "data/SchemaUpgrade.h"
#include "data/SecretStore.h"
#include "data/Settings.h"
#include "data/UserPrompts.h"
#include "util/Messages.h"
#include "util/ProcessControl.h"

using namespace settings;

namespace {

const QString kEmbeddedFileName = QStringLiteral("carrental.sqlite");

QString keychainAccount(const ConnectionSettings& s) {
    return s.user + QLatin1Char('@') + s.server + QLatin1Char('/') + s.database;
}

bool keychainAllowed() {
    return ReadSetting(kUseKeychain).compare(QLatin1String("0")) != 0 &&
           secrets::keychainAvailable();
}

// The settings this start stores. A file that cannot be written, like a keychain that will not
// keep the password, is told once; the values are still used for this run.
class SettingsWriter {
public:
    explicit SettingsWriter(UserPrompts& prompts) : m_prompts(prompts) {}

    void write(const QString& key, const QString& value) {
        const Result<> written = WriteSetting(key, value);
        if (written || m_told) return;
        m_told = true;
        m_prompts.tell(written.failure().text);
    }

    secrets::Waiter keychainWaiter() {
        return [this](const std::function<bool()>& answered) {
            return m_prompts.waitFor(kWaitingForKeychain, answered);
        };
    }

    // `fromFile`: the password came from the settings file, where it then stays.
    bool storePassword(const ConnectionSettings& s, bool fromFile) {
        if (secrets::writePassword(keychainAccount(s), s.password, keychainWaiter())) return true;
        if (!m_keychainTold) m_prompts.tell(fromFile ? kKeychainMoveFailed : kKeychainWriteFailed);
        m_keychainTold = true;
        return false;
    }

private:
    UserPrompts& m_prompts;
    bool m_told = false;
    bool m_keychainTold = false;
};

void createEmbeddedSettings(SettingsWriter& writer) {
    const QString path = QDir(dataDirectory()).filePath(kEmbeddedFileName);
    writer.write(kSqlDriver, QStringLiteral("QSQLITE"));
    writer.write(kSqlDatabase, path);
}

// "sqlserver" in the prompts of a SQL Server installation, as they always read; the server
// kind otherwise, so that a PostgreSQL shop is not asked for a SQL Server login.
QString serverKind(const ConnectionSettings& s) {
    const bool postgres =
        s.backend == ConnectionSettings::Backend::Postgres ||
        (s.backend == ConnectionSettings::Backend::Odbc &&
         (s.odbcDriver.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) ||
          s.odbcDriver.contains(QLatin1String("psqlodbc"), Qt::CaseInsensitive)));
    return postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("sqlserver");
}

QString orDefault(const QString& value, const QString& fallback) {
    return value.trimmed().isEmpty() ? fallback : value;
}

// The four prompts, in their order. After a failed connection they offer what was tried, so a
// typing mistake is corrected rather than everything typed again.
void askForServerSettings(UserPrompts& prompts, SettingsWriter& writer, ConnectionSettings& s) {
    const QString kind = serverKind(s);
    s.user = prompts.ask(QStringLiteral("请输入您的%1登陆的用户名!").arg(kind),
                         orDefault(ReadSetting(kSqlLastUser), QStringLiteral("sa")), false);
    s.password = prompts.ask(askPasswordText(kind), QString(), true);
    s.server = prompts.ask(QStringLiteral("请输入您的%1所在的机器名!").arg(kind),
                           orDefault(s.server, QStringLiteral("(local)")), false);
    s.database = prompts.ask(QStringLiteral("请输入您的%1数据库!").arg(kind),
                             orDefault(s.database, QStringLiteral("汽车租赁")), false);
    writer.write(kSqlUser, s.user);
    // An old clear-text password is dropped from the file once the user has typed one anew.
    if (!ReadSetting(kSqlPassword).isEmpty()) writer.write(kSqlPassword, QString());
    writer.write(kSqlServer, s.server);
    writer.write(kSqlDatabase, s.database);
}

ConnectionSettings readConnectionSettings() {
    ConnectionSettings s;
    const QString driver = ReadSetting(kSqlDriver);
    s.user = ReadSetting(kSqlUser);
    s.password = ReadSetting(kSqlPassword);
    s.server = ReadSetting(kSqlServer);
    s.database = ReadSetting(kSqlDatabase);
    s.odbcDriver = ReadSetting(kOdbcDriver);
    // The old installation wrote only the four keys, for SQL Server; a file of ours always
    // names its driver.
    if (driver.trimmed().isEmpty() && !s.server.trimmed().isEmpty())
        s.backend = ConnectionSettings::Backend::Odbc;
    else
        s.backend = ConnectionSettings::backendFromDriverName(driver);
    return s;
}

}  // namespace

QString askPasswordText(const QString& serverKind) {
    return QStringLiteral("请输入您的%1登陆的密码!").arg(serverKind);
}

std::unique_ptr<Database> openDatabaseFromSettings(UserPrompts& prompts) {
    // A file we may not trust or cannot read is never taken for "no settings": the shop's real
    // database would be ignored, or another account's choice of database and driver used.
    if (const Result<> usable = checkSettingsFile(); !usable) {
        prompts.tell(usable.failure().text);
        ProcessControl::exitNow(1);
        return std::make_unique<Database>(ConnectionSettings{});
    }

    SettingsWriter writer(prompts);
    if (!QFileInfo::exists(settingsFilePath())) createEmbeddedSettings(writer);

    ConnectionSettings s = readConnectionSettings();
    const bool passwordInFile = !s.password.isEmpty();
    const bool useKeychain = keychainAllowed();
    bool typed = false;

    if (s.isServer()) {
        if (s.user.isEmpty()) {
            askForServerSettings(prompts, writer, s);
            typed = true;
        } else if (s.password.isEmpty()) {
            const auto stored =
                useKeychain ? secrets::readPassword(keychainAccount(s), writer.keychainWaiter())
                            : std::nullopt;
            typed = !stored;
            s.password = stored ? *stored : prompts.ask(askPasswordText(serverKind(s)), {}, true);
        }
        if (!useKeychain && ReadSetting(kUseKeychain).trimmed() == QLatin1String("0") &&
            !s.user.isEmpty()) {
            // Turning the keychain off also takes back what it holds for this login.
            secrets::removePassword(keychainAccount(s), writer.keychainWaiter());
        }
    } else if (s.database.isEmpty()) {
        s.database = QDir(dataDirectory()).filePath(kEmbeddedFileName);
        writer.write(kSqlDatabase, s.database);
    } else if (QDir::isRelativePath(s.database)) {
        // Beside the settings file, never wherever the program happened to be started.
        s.database = QFileInfo(settingsFilePath()).dir().absoluteFilePath(s.database);
    }

    auto db = std::make_unique<Database>(s);
    Result<> opened = db->open();
    if (opened) opened = db->createSqliteSchemaIfEmpty();
    if (opened) {
        // A database the program cannot work on is refused here, before the login.
        const auto ready = prepareSchema(*db, [&](const QString& line) { prompts.progress(line); });
        if (!ready) {
            prompts.tell(ready.failure().text);
            db->refuse(ready.failure());
            return db;
        }
        if (!ready->notices.isEmpty()) prompts.tell(ready->notices.join(QStringLiteral("\n\n")));
    }
    if (!opened) {
        prompts.tell(opened.failure().text);
        writer.write(kSqlLastUser, s.user);
        writer.write(kSqlUser, QString());
        db->close();
        return db;
    }
    if (s.isServer() && useKeychain && (typed || passwordInFile)) {
        // Only a password that has just worked is kept; one from an old file leaves it then.
        if (writer.storePassword(s, passwordInFile && !typed) && passwordInFile)
            writer.write(kSqlPassword, QString());
    }
    if (passwordInFile && QFileInfo::exists(settingsFilePath()))
        QFile::setPermissions(settingsFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return db;
}
