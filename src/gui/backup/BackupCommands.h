#pragma once

class QWidget;

// The backup commands of the system menu and the automatic backups around a working day. They
// act on the embedded database only; on a server they say how the server backs itself up.
namespace BackupCommands {

// "备份数据库…": a checked copy into a folder the clerk picks.
void backupToFolder(QWidget* parent);
// "恢复数据库…": pick, check, show, ask, keep the current database, replace, reconnect. True when
// the database was replaced (open screens then show stale rows).
bool restoreFromFile(QWidget* parent);

// The first login of the day and the exit after a day with changes make a copy in the backups
// folder. A failure is told once and never stops the clerk.
void backupAtLogin();
void backupAtExit();

}  // namespace BackupCommands
