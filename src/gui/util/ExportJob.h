#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QProgressDialog;
class QThread;
class QWidget;
class TableSnapshot;

// One spreadsheet export in flight. The file is written on a worker thread from a frozen
// snapshot, so the list that started it stays usable and may even close; the job reports the
// outcome on the GUI thread and deletes itself.
class ExportJob : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ExportJob)

public:
    using Opener = std::function<bool(const QString& path)>;

    ExportJob(QWidget* parent, std::shared_ptr<const TableSnapshot> rows, QString path,
              Opener opener);
    ~ExportJob() override;

    void start();

    // True while a job is writing `path`; keeps two exports in the same second apart.
    static bool isPending(const QString& path);

private:
    void showProgress(int done);
    void finish(bool written, const QString& error);
    void stopForQuit();

    QPointer<QWidget> m_parent;
    QPointer<QProgressDialog> m_dialog;
    std::shared_ptr<const TableSnapshot> m_rows;
    QString m_path;
    Opener m_opener;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancelled{false};
};
