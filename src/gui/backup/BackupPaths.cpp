#include "gui/backup/BackupPaths.h"

#include <QFileDialog>

namespace BackupPaths {

namespace {
Chooser& chooserSlot() {
    static Chooser chooser;
    return chooser;
}
}  // namespace

void setChooser(Chooser chooser) {
    chooserSlot() = std::move(chooser);
}

QString choose(QWidget* parent, Pick pick, const QString& startIn) {
    if (chooserSlot()) return chooserSlot()(pick, startIn);
    if (pick == Pick::BackupFolder)
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("选择备份文件夹"), startIn);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择要恢复的备份"), startIn,
                                        QStringLiteral("数据库备份 (*.sqlite);;所有文件 (*)"));
}

}  // namespace BackupPaths
