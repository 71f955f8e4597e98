#include "data/ConnectionSetup.h"

#include <QDir>
#include <QFileInfo>

#include "data/Database.h"
#include "data/SchemaUpgrade.h"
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

// The settings this start stores. A file that cannot be written is told once; the values are
// still used for this run.
class SettingsWriter {
public:
    explicit SettingsWriter(UserPrompts& prompts) : m_prompts(prompts) {}

    void write(const QString& key, const QString& value) {
        const Result<> written = WriteSetting(key, value);
        if (written || m_told) return;
        m_told = true;
        m_prompts.tell(written.failure().text);
    }

private:
    UserPrompts& m_prompts;
    bool m_told = false;
};

void createEmbeddedSettings(SettingsWriter& writer) {
    const QString path = QDir(dataDirectory()).filePath(kEmbeddedFileName);
    writer.write(kSqlDriver, QStringLiteral("QSQLITE"));
    writer.write(kSqlDatabase, path);
}

// The four prompts, in their order, offering the fixed values rather than the stored ones.
void askForServerSettings(UserPrompts& prompts, SettingsWriter& writer, ConnectionSettings& s) {
    s.user = prompts.ask(QStringLiteral("请输入您的sqlserver登陆的用户名!"), QStringLiteral("sa"),
                         false);
    s.password = prompts.ask(msg::kAskServerPassword, QString(), true);
    s.server = prompts.ask(QStringLiteral("请输入您的sqlserver所在的机器名!"),
                           QStringLiteral("(local)"), false);
    s.database = prompts.ask(QStringLiteral("请输入您的sqlserver数据库!"),
                             QStringLiteral("汽车租赁"), false);
    writer.write(kSqlUser, s.user);
    // An old clear-text password is dropped from the file once the user has typed one anew.
    if (!ReadSetting(kSqlPassword).isEmpty()) writer.write(kSqlPassword, QString());
    writer.write(kSqlServer, s.server);
    writer.write(kSqlDatabase, s.database);
    if (keychainAllowed()) secrets::writePassword(keychainAccount(s), s.password);
}

}  // namespace

std::unique_ptr<Database> openDatabaseFromSettings(UserPrompts& prompts) {
    SettingsWriter writer(prompts);
    if (!QFileInfo::exists(settingsFilePath())) createEmbeddedSettings(writer);

    ConnectionSettings s;
    s.backend = ConnectionSettings::backendFromDriverName(ReadSetting(kSqlDriver));
    s.user = ReadSetting(kSqlUser);
    s.password = ReadSetting(kSqlPassword);
    s.server = ReadSetting(kSqlServer);
    s.database = ReadSetting(kSqlDatabase);
    s.odbcDriver = ReadSetting(kOdbcDriver);

    if (s.isServer()) {
        if (s.user.isEmpty()) {
            askForServerSettings(prompts, writer, s);
        } else if (s.password.isEmpty()) {
            const auto stored =
                keychainAllowed() ? secrets::readPassword(keychainAccount(s)) : std::nullopt;
            s.password = stored ? *stored : prompts.ask(msg::kAskServerPassword, QString(), true);
        }
    } else if (s.database.isEmpty()) {
        s.database = QDir(dataDirectory()).filePath(kEmbeddedFileName);
        writer.write(kSqlDatabase, s.database);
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
        writer.write(kSqlUser, QString());
        db->close();
    }
    return db;
}
