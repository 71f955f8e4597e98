#include "gui/util/SpreadsheetExport.h"

#include <stdlib.h>
#include <QCoreApplication>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "lists/storage/TableSnapshot.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ExportJob.h"
#include "util/Messages.h"

namespace {

struct Seam {
    QString directory;
    std::function<bool(const QString&)> opener;
    QString openCommand;
};

Seam& seam() {
    static Seam s;
    return s;
}

QString safeFileStem(const QString& name) {
    QString stem = name.trimmed();
    for (QChar& ch : stem) {
        if (ch.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    }
    return stem.isEmpty() ? QStringLiteral("导出") : stem;
}

// The shared temporary directory is everybody's: there another account could read the export
// or plant a name ahead of it. Without a downloads folder the exports of a run go to a
// directory of their own, made by mkdtemp and so private.
QString privateExportDirectory() {
    static QString dir;
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        QByteArray name = QFile::encodeName(
            QDir(QDir::tempPath()).filePath(QStringLiteral("carrental-export-XXXXXX")));
        dir = ::mkdtemp(name.data()) ? QFile::decodeName(name) : QString();
    }
    return dir;
}

// QDesktopServices::openUrl reports success once xdg-open has started; only its exit status
// tells whether a program took the file. The answer comes later, so the clerk is told then.
void runOpener(const QString& path, const std::function<void()>& onFailure) {
    auto* process = new QProcess(QCoreApplication::instance());
    const QString program =
        seam().openCommand.isEmpty() ? QStringLiteral("xdg-open") : seam().openCommand;
    QObject::connect(process, &QProcess::finished, process,
                     [process, onFailure](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || code != 0) onFailure();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, onFailure](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         process->deleteLater();
                         onFailure();
                     });
    process->start(program, {path});
}

bool openWithDesktop(const QString& path) {
    runOpener(path, [path] { tellSpreadsheetNotOpened(path); });
    return true;
}

}  // namespace

QString exportDirectory() {
    if (!seam().directory.isEmpty()) return seam().directory;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QFileInfo info(downloads);
    if (!downloads.isEmpty() && info.isDir() && info.isWritable()) return downloads;
    return privateExportDirectory();
}

QString exportFilePath(const QString& directory, const QString& screenName, const QDateTime& when) {
    const QDir dir(directory);
    const QString base = safeFileStem(screenName) + QLatin1Char('-') +
                         when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = dir.filePath(base + QStringLiteral(".xlsx"));
    // A link counts as taken even when it points nowhere.
    const auto taken = [](const QString& p) {
        const QFileInfo info(p);
        return info.exists() || info.isSymLink() || ExportJob::isPending(p);
    };
    for (int n = 2; taken(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.xlsx").arg(base).arg(n));
    return path;
}

void ExportToExcel(QWidget* parent, std::shared_ptr<const TableSnapshot> rows,
                   const QString& screenName) {
    if (!rows || rows->rowCount() == 0) return;
    const QString directory = exportDirectory();
    if (directory.isEmpty()) {
        ShowMsg(QStringLiteral("导出失败,没有保存文件:\n无法创建存放导出文件的文件夹。"));
        return;
    }
    const QString path = exportFilePath(directory, screenName, QDateTime::currentDateTime());
    ExportJob::Opener opener = seam().opener ? seam().opener : ExportJob::Opener(openWithDesktop);
    (new ExportJob(parent, std::move(rows), path, std::move(opener)))->start();
}

void tellSpreadsheetNotOpened(const QString& path) {
    const int pressed =
        showMsgOffering(QStringLiteral("表格已保存,但无法用默认程序打开。文件位置:\n%1")
                            .arg(QDir::toNativeSeparators(path)),
                        QStringLiteral("打开所在文件夹(&O)"));
    if (pressed == msgstyle::kYes) runOpener(QFileInfo(path).absolutePath(), [] {});
}

void askAndExport(QWidget* parent, std::shared_ptr<const TableSnapshot> rows,
                  const QString& screenName) {
    if (ShowMsg(msg::kAskPrint, msgstyle::kQuestion) == msgstyle::kNo) return;
    ExportToExcel(parent, std::move(rows), screenName);
}

namespace ExportSeam {

void setOutputDirectory(const QString& directory) {
    seam().directory = directory;
}
void setOpener(std::function<bool(const QString& path)> opener) {
    seam().opener = std::move(opener);
}
void setOpenCommand(const QString& program) {
    seam().openCommand = program;
}

}  // namespace ExportSeam
