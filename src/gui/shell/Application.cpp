#include "gui/shell/Application.h"

#include <QApplication>
#include <QFileInfo>

#include "data/ConnectionSetup.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "gui/backup/BackupCommands.h"
#include "gui/shell/FirstAdminDialog.h"
#include "gui/shell/LoginWindow.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Screens.h"
#include "gui/util/GuiPrompts.h"
#include "shell/AdminAccounts.h"

void offerFirstAdministrator() {
    using namespace settings;
    const bool embedded = !QFileInfo::exists(settingsFilePath()) ||
                          ConnectionSettings::backendFromDriverName(ReadSetting(kSqlDriver)) ==
                              ConnectionSettings::Backend::Sqlite;
    if (!embedded) return;
    Database& db = CurrentDb();
    if (!db.isOpen()) return;
    // A failed lookup is left to the login, which reports it.
    const Result<bool> any = AdminAccounts(db).hasAny();
    if (any && !*any) {
        FirstAdminDialog dialog;
        dialog.exec();
    }
}

int runApplication(QApplication& app) {
    Q_UNUSED(app);
    registerAllScreens();
    setDatabaseOpener([] {
        GuiPrompts prompts;
        return openDatabaseFromSettings(prompts);
    });

    offerFirstAdministrator();
    auto* login = new LoginWindow;
    login->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(login, &LoginWindow::loggedIn, [] {
        auto* main = new MainWindow;
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->show();
        BackupCommands::backupAtLogin();
    });
    login->show();
    return QApplication::exec();
}
