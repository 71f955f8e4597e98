#pragma once

class QApplication;
class QString;

// The program's face on the desktop, set before its first window: Qt's own texts in Chinese,
// zh_CN dates and numbers whatever the desktop's language, the window icon and the version.
// Needs the application object.
void prepareDesktop();

// Loads Qt's own Chinese translation from Qt's translations folder; false when it is missing
// (the message boxes still read Chinese: the seam sets their button texts).
bool loadQtTranslation();

// The program's version, from the build.
QString programVersion();

// Start-up: the database opener, the first administrator of a new embedded database, the login
// window and, after a successful login, the main window. Returns the event loop's exit code.
int runApplication(QApplication& app);

// On the embedded database the connection needs no prompts, so it is opened at start-up and a
// database without administrators asks for the first one before the login window shows.
void offerFirstAdministrator();
