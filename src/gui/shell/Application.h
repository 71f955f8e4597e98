#pragma once

class QApplication;

// Start-up: the database opener, the first administrator of a new embedded database, the login
// window and, after a successful login, the main window. Returns the event loop's exit code.
int runApplication(QApplication& app);

// On the embedded database the connection needs no prompts, so it is opened at start-up and a
// database without administrators asks for the first one before the login window shows.
void offerFirstAdministrator();
