#pragma once

#include <QString>

class QWidget;

// "备份数据库…" into a folder the clerk chose, on a worker: its progress and 取消 sit in the main
// window's status bar, so the clerk goes on working and no window waits for it. One at a time.
namespace BackgroundBackup {

bool running();
// Starts the copy of `database` into `folder`; the outcome is told when it ends.
void start(QWidget* window, const QString& database, const QString& folder);
// Stops a copy under way and waits until its worker has ended: nothing of the copy stays.
void stopAndWait();

}  // namespace BackgroundBackup
