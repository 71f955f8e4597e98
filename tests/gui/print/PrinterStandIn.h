#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

// A print server of the test's own: CUPS with one queue, `standin`, whose backend keeps each
// job's document as received, with the copies and options the job carried. Clients find it
// through CUPS_SERVER, which start() sets before anything asks for printers.
class PrinterStandIn {
public:
    static inline const QString kQueue = QStringLiteral("standin");

    struct Job {
        QString document;  // the file holding the bytes the queue received
        int copies = 0;
        QString options;
    };

    ~PrinterStandIn() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000)) m_server.kill();
        }
    }

    // Starts the server; false with the reason when it cannot.
    bool start(QString* why) {
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
        QString serverBin;
        for (const char* dir : {"/usr/lib/cups", "/usr/libexec/cups"})
            if (QFile::exists(QString::fromLatin1(dir) + QStringLiteral("/daemon/cups-exec")))
                serverBin = QString::fromLatin1(dir);
        if (cupsd.isEmpty() || serverBin.isEmpty()) {
            *why = QStringLiteral("cupsd is not installed (the cups-daemon package)");
            return false;
        }
        const QDir root(m_dir.path());
        for (const char* sub :
             {"spool", "tmp", "cache", "state", "jobs", "bin/backend", "bin/daemon", "bin/filter"})
            root.mkpath(QString::fromLatin1(sub));
        QFile::link(serverBin + QStringLiteral("/daemon/cups-exec"),
                    root.filePath(QStringLiteral("bin/daemon/cups-exec")));
        const QString at = m_dir.path();
        write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen %1/cups.sock\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                             "DefaultAuthType None\n<Location />\nOrder allow,deny\nAllow all\n"
                             "</Location>\n<Policy default>\n<Limit All>\nOrder deny,allow\n"
                             "Allow all\n</Limit>\n</Policy>\n")
                  .arg(at));
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                             "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/error_log\n"
                             "AccessLog %1/access_log\nPageLog %1/page_log\n"
                             "ServerBin %1/bin\nDataDir /usr/share/cups\n")
                  .arg(at));
        write(QStringLiteral("printers.conf"),
              QStringLiteral("<DefaultPrinter %1>\nInfo Stand-in\nState Idle\nAccepting Yes\n"
                             "DeviceURI keep:%2/jobs\n</DefaultPrinter>\n")
                  .arg(kQueue, at));
        // A raw queue: no filter runs, the backend gets the job's document as it was sent.
        // Mode 0700, so that a server running as root runs it as root, who owns the folder.
        const QString backend = root.filePath(QStringLiteral("bin/backend/keep"));
        write(QStringLiteral("bin/backend/keep"),
              QStringLiteral("#!/bin/sh\n"
                             "[ $# -eq 0 ] && { echo 'direct keep \"Unknown\" \"Stand-in\"'; "
                             "exit 0; }\n"
                             "dir=\"${DEVICE_URI#keep:}\"\n"
                             "if [ -n \"$6\" ]; then cat \"$6\" > \"$dir/$1.part\"; "
                             "else cat > \"$dir/$1.part\"; fi\n"
                             "printf '%s\\n%s\\n' \"$4\" \"$5\" > \"$dir/$1.options\"\n"
                             "mv \"$dir/$1.part\" \"$dir/$1.pdf\"\n"));
        QFile::setPermissions(
            backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("CUPS_SERVER", QFile::encodeName(socket()));
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                               root.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                               root.filePath(QStringLiteral("cups-files.conf"))});
        if (!m_server.waitForStarted(10000)) {
            *why = m_server.errorString();
            return false;
        }
        for (int i = 0; i < 500 && !QFile::exists(socket()); ++i) QThread::msleep(20);
        if (!QFile::exists(socket())) {
            *why = QStringLiteral("cupsd did not listen: ") + log();
            return false;
        }
        return true;
    }

    QString socket() const { return QDir(m_dir.path()).filePath(QStringLiteral("cups.sock")); }
    QString log() const {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("error_log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    // The jobs the queue has finished receiving, oldest first.
    QList<Job> jobs() const {
        const QDir dir(QDir(m_dir.path()).filePath(QStringLiteral("jobs")));
        QList<Job> out;
        QStringList names = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char('.'), 0, 0).toInt() <
                   b.section(QLatin1Char('.'), 0, 0).toInt();
        });
        for (const QString& name : names) {
            Job job;
            job.document = dir.filePath(name);
            QFile options(
                dir.filePath(name.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".options")));
            if (options.open(QIODevice::ReadOnly)) {
                const QStringList lines =
                    QString::fromUtf8(options.readAll()).split(QLatin1Char('\n'));
                job.copies = lines.value(0).toInt();
                job.options = lines.value(1);
            }
            out << job;
        }
        return out;
    }

private:
    void write(const QString& name, const QString& text) {
        QFile file(QDir(m_dir.path()).filePath(name));
        if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/cups-XXXXXX")};
    QProcess m_server;
};
