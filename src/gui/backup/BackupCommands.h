#pragma once

class QThread;
class QWidget;

// The backup commands of the system menu and the automatic backups around a working day. They
// act on the embedded database only; on a server they say how the server backs itself up.
namespace BackupCommands {

// Both commands copy and check on a worker thread, so the window goes on painting meanwhile;
// while one runs, a further backup or restore command does nothing.
// "备份数据库…": a checked copy into a folder the clerk picks, with its progress and 取消 in the
// status bar; the clerk goes on working.
void backupToFolder(QWidget* parent);
// "恢复数据库…": pick, check, show, ask, keep the current database, replace, reconnect, behind a
// modal wait line with 取消. True when the database was replaced (open screens then show stale
// rows).
bool restoreFromFile(QWidget* parent);

// The first login of the day and the exit after a day with changes make a copy in the backups
// folder (the login's copy also gets the weekly full check). A failure is told once and never
// stops the clerk. The login's copy is made on a worker thread, which is returned (nullptr when
// no copy is due); the exit stops it and a copy into a folder under way, then copies.
QThread* backupAtLogin();
void backupAtExit();
// Until the login's copy is done (the restore and the backup command wait for it too).
void waitForBackgroundBackup();

}  // namespace BackupCommands
