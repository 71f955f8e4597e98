#include "gui/util/ExportJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSet>
#include <QThread>

#include "lists/storage/TableSnapshot.h"
#include "gui/util/Dialogs.h"
#include "gui/util/SpreadsheetExport.h"
#include "gui/util/WindowHelpers.h"
#include "util/Messages.h"

namespace {

QSet<QString>& pendingPaths() {
    static QSet<QString> paths;
    return paths;
}

}  // namespace

ExportJob::ExportJob(QWidget* parent, std::shared_ptr<const TableSnapshot> rows, QString path,
                     Opener opener)
    : m_parent(parent),
      m_rows(std::move(rows)),
      m_path(std::move(path)),
      m_opener(std::move(opener)) {
    pendingPaths().insert(m_path);
}

ExportJob::~ExportJob() {
    if (m_thread) {
        m_cancelled = true;
        m_thread->wait();
        delete m_thread;
    }
    delete m_dialog;
    pendingPaths().remove(m_path);
}

bool ExportJob::isPending(const QString& path) {
    return pendingPaths().contains(path);
}

void ExportJob::start() {
    // Not modal: the snapshot is the job's own, so the list may go on being used meanwhile.
    m_dialog = new QProgressDialog(m_parent.data());
    m_dialog->setObjectName(QStringLiteral("prgExport"));
    m_dialog->setWindowTitle(AppTitle());
    m_dialog->setLabelText(QStringLiteral("正在导出 %1 ...").arg(QFileInfo(m_path).fileName()));
    m_dialog->setCancelButtonText(caption::kCancel);
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setRange(0, m_rows->rowCount());
    m_dialog->setMinimumDuration(500);
    m_dialog->setValue(0);  // starts the clock that shows the dialog once the export drags on
    connect(m_dialog, &QProgressDialog::canceled, this, [this] { m_cancelled = true; });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ExportJob::stopForQuit);

    m_thread = QThread::create([this] {
        const auto progress = [this](int done, int) {
            QMetaObject::invokeMethod(
                this, [this, done] { showProgress(done); }, Qt::QueuedConnection);
            return !m_cancelled;
        };
        const Result<> written = writeXlsx(*m_rows, m_path, progress);
        QMetaObject::invokeMethod(
            this, [this, written] { finish(written.ok(), written.failure().text); },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

void ExportJob::showProgress(int done) {
    if (m_dialog && !m_cancelled) m_dialog->setValue(done);
}

void ExportJob::finish(bool written, const QString& error) {
    disconnect(qApp, &QCoreApplication::aboutToQuit, this, nullptr);  // deleted below, not there
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    delete m_dialog;

    if (m_cancelled) {
        // A cancel that came after the last check still means "no file".
        if (written) QFile::remove(m_path);
        ShowMsg(QStringLiteral("导出已取消,没有保存文件。"));
    } else if (!written) {
        ShowMsg(QStringLiteral("导出失败,没有保存文件:\n%1").arg(error));
    } else if (!(m_opener && m_opener(m_path))) {
        tellSpreadsheetNotOpened(m_path);
    }
    deleteLater();
}

void ExportJob::stopForQuit() {
    // The destructor cancels and waits, and the writer removes its temporary file.
    delete this;
}
