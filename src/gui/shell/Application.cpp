#include "gui/shell/Application.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "data/ConnectionSetup.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "gui/backup/BackupCommands.h"
#include "gui/shell/FirstAdminDialog.h"
#include "gui/shell/LoginWindow.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Screens.h"
#include "gui/util/BusyWaitIndicator.h"
#include "gui/util/DbMessages.h"
#include "gui/util/GuiPrompts.h"
#include "lists/jobs/ListLoadJob.h"
#include "shell/AdminAccounts.h"

static void initIconResources() {
    // The icons live in a static library, whose resources are not registered by themselves.
    Q_INIT_RESOURCE(icons);
}

QString programVersion() {
    return QStringLiteral(CARRENTAL_VERSION);
}

bool loadQtTranslation() {
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

void prepareDesktop() {
    initIconResources();
    QApplication::setApplicationVersion(programVersion());
    QApplication::setDesktopFileName(QStringLiteral("carrental"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/carrental.svg")));
    // Amounts are typed and read with "." and without group separators, as the shop writes them.
    QLocale chinese(QLocale::Chinese, QLocale::China);
    chinese.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(chinese);
    loadQtTranslation();
}

void offerFirstAdministrator() {
    Database& db = CurrentDb();
    if (db.backend() != ConnectionSettings::Backend::Sqlite || !db.isOpen()) return;
    // A failed lookup is left to the login, which reports it.
    const Result<bool> any = AdminAccounts(db).hasAny();
    if (any && !*any) {
        FirstAdminDialog dialog;
        dialog.exec();
    }
}

int runApplication(QApplication& app) {
    Q_UNUSED(app);
    // Checked before anything else, so that no window acts on a file that may not be used.
    prepareDesktop();
    if (const Result<> usable = settings::checkSettingsFile(); !usable) {
        showError(usable);
        return 1;
    }
    const BusyWaitIndicator busyWait;  // a wait for the database file's lock is shown
    registerAllScreens();
    setDatabaseOpener([] {
        GuiPrompts prompts;
        return openDatabaseFromSettings(prompts);
    });

    // A database the program may not work on has been reported by now: no login is offered.
    if (CurrentDb().isRefused()) return 1;
    offerFirstAdministrator();
    auto* login = new LoginWindow;
    login->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(login, &LoginWindow::loggedIn, [] {
        auto* main = new MainWindow;
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->showMaximized();
        main->showDesk();
        // The first list of the session then finds its server connection open.
        ListLoadJob::prepareConnection(CurrentDb().settings());
        BackupCommands::backupAtLogin();
    });
    login->show();
    return QApplication::exec();
}
