#pragma once

#include <QString>
#include <functional>

class QWidget;

// Where a backup goes and which one is restored: the clerk picks them in a file dialog, a test
// through the chooser it installs.
namespace BackupPaths {

enum class Pick { BackupFolder, BackupFile };

// Returns the chosen path, or the empty text when the clerk cancelled.
using Chooser = std::function<QString(Pick pick, const QString& startIn)>;
void setChooser(Chooser chooser);  // an empty chooser restores the file dialogs

QString choose(QWidget* parent, Pick pick, const QString& startIn);

}  // namespace BackupPaths
