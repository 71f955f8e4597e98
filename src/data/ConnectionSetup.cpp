#include "data/ConnectionSetup.h"

#include <QDir>
#include <QFileInfo>

#include "data/Database.h"
#include "data/SecretStore.h"
#include "data/Settings.h"
#include "data/UserPrompts.h"
#include "util/Messages.h"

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

void createEmbeddedSettings() {
    const QString path = QDir(dataDirectory()).filePath(kEmbeddedFileName);
    static_cast<void>(WriteSetting(kSqlDriver, QStringLiteral("QSQLITE")));
    static_cast<void>(WriteSetting(kSqlDatabase, path));
}

// The four prompts, in their order, offering the fixed values rather than the stored ones.
void askForServerSettings(UserPrompts& prompts, ConnectionSettings& s) {
    s.user = prompts.ask(QStringLiteral("请输入您的sqlserver登陆的用户名!"), QStringLiteral("sa"),
                         false);
    s.password = prompts.ask(msg::kAskServerPassword, QString(), true);
    s.server = prompts.ask(QStringLiteral("请输入您的sqlserver所在的机器名!"),
                           QStringLiteral("(local)"), false);
    s.database = prompts.ask(QStringLiteral("请输入您的sqlserver数据库!"),
                             QStringLiteral("汽车租赁"), false);
    static_cast<void>(WriteSetting(kSqlUser, s.user));
    // An old clear-text password is dropped from the file once the user has typed one anew.
    if (!ReadSetting(kSqlPassword).isEmpty())
        static_cast<void>(WriteSetting(kSqlPassword, QString()));
    static_cast<void>(WriteSetting(kSqlServer, s.server));
    static_cast<void>(WriteSetting(kSqlDatabase, s.database));
    if (keychainAllowed()) secrets::writePassword(keychainAccount(s), s.password);
}

}  // namespace

std::unique_ptr<Database> openDatabaseFromSettings(UserPrompts& prompts) {
    if (!QFileInfo::exists(settingsFilePath())) createEmbeddedSettings();

    ConnectionSettings s;
    s.backend = ConnectionSettings::backendFromDriverName(ReadSetting(kSqlDriver));
    s.user = ReadSetting(kSqlUser);
    s.password = ReadSetting(kSqlPassword);
    s.server = ReadSetting(kSqlServer);
    s.database = ReadSetting(kSqlDatabase);
    s.odbcDriver = ReadSetting(kOdbcDriver);

    if (s.isServer()) {
        if (s.user.isEmpty()) {
            askForServerSettings(prompts, s);
        } else if (s.password.isEmpty()) {
            const auto stored =
                keychainAllowed() ? secrets::readPassword(keychainAccount(s)) : std::nullopt;
            s.password = stored ? *stored : prompts.ask(msg::kAskServerPassword, QString(), true);
        }
    } else if (s.database.isEmpty()) {
        s.database = QDir(dataDirectory()).filePath(kEmbeddedFileName);
        static_cast<void>(WriteSetting(kSqlDatabase, s.database));
    }

    auto db = std::make_unique<Database>(s);
    Result<> opened = db->open();
    if (opened) opened = db->createSqliteSchemaIfEmpty();
    if (!opened) {
        prompts.tell(opened.failure().text);
        static_cast<void>(WriteSetting(kSqlUser, QString()));
        db->close();
    }
    return db;
}
