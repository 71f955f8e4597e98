#include "gui/backup/BackupPaths.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QTreeView>

namespace BackupPaths {

namespace {
Chooser& chooserSlot() {
    static Chooser chooser;
    return chooser;
}

// The details view of Qt's own file dialog shows every column whole (the name, "92.5 KiB",
// "SQLite 数据库", the date) as the rows come in, and the dialog grows to hold them, up to the
// screen's width. A dialog of the desktop has no such view and stays as it is.
void fitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    QObject::connect(
        header, &QHeaderView::sectionResized, &dialog,
        [&dialog, view, header] {
            const QScreen* screen = dialog.screen();
            const int room = screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX;
            // The dialog's splitter gives the side bar its share of what is added: a few rounds.
            for (int round = 0; round < 4; ++round) {
                const int missing = header->length() - view->viewport()->width();
                if (missing <= 0 || dialog.width() >= room) return;
                dialog.resize(qMin(room, dialog.width() + missing), dialog.height());
                if (dialog.layout()) dialog.layout()->activate();
            }
        },
        Qt::QueuedConnection);  // once the header has sized all of its sections
}

}  // namespace

void setChooser(Chooser chooser) {
    chooserSlot() = std::move(chooser);
}

QString choose(QWidget* parent, Pick pick, const QString& startIn) {
    if (chooserSlot()) return chooserSlot()(pick, startIn);
    const bool folder = pick == Pick::BackupFolder;
    QFileDialog dialog(
        parent, folder ? QStringLiteral("选择备份文件夹") : QStringLiteral("选择要恢复的备份"),
        startIn, folder ? QString() : QStringLiteral("数据库备份 (*.sqlite);;所有文件 (*)"));
    dialog.setObjectName(QStringLiteral("backupPathDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (folder) dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setViewMode(QFileDialog::Detail);
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

}  // namespace BackupPaths
