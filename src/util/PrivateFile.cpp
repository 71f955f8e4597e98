#include "util/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace privatefile {

namespace {

Failure systemFailure(int error) {
    return Failure{QString::fromLocal8Bit(std::strerror(error))};
}

QString scratchName(const QString& target, const QString& prefix) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(62)]);
    return QFileInfo(target).absoluteDir().filePath(
        QStringLiteral(".%1-%2.part").arg(prefix, suffix));
}

// A new file of the owner's alone, open for writing; -1 with errno set when none could be made.
int createScratch(const QString& target, const QString& prefix, QString* name) {
    for (int attempt = 0; attempt < 32; ++attempt) {
        *name = scratchName(target, prefix);
        const int fd =
            ::open(QFile::encodeName(*name).constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        left -= n;
    }
    return ::fsync(fd) == 0;
}

}  // namespace

Result<QString> reserveBeside(const QString& target, const QString& prefix) {
    QString name;
    const int fd = createScratch(target, prefix, &name);
    if (fd < 0) return systemFailure(errno);
    ::close(fd);
    return name;
}

Result<> moveInto(const QString& scratch, const QString& target, Existing existing) {
    const QByteArray from = QFile::encodeName(scratch);
    const QByteArray to = QFile::encodeName(target);
    if (existing == Existing::Replace) {
        // rename(2) replaces the name itself: a link there is replaced, its target untouched.
        if (::rename(from.constData(), to.constData()) == 0) return {};
        return systemFailure(errno);
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EINVAL || errno == ENOSYS) {  // a file system without it: a hard link is as safe
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return {};
        }
    }
    return systemFailure(errno);
}

Result<> writeReplacing(const QString& target, const QByteArray& bytes, const QString& prefix) {
    QString scratch;
    const int fd = createScratch(target, prefix, &scratch);
    if (fd < 0) return systemFailure(errno);
    const bool written = writeAll(fd, bytes);
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(QFile::encodeName(scratch).constData());
        return systemFailure(error);
    }
    const Result<> moved = moveInto(scratch, target, Existing::Replace);
    if (!moved) ::unlink(QFile::encodeName(scratch).constData());
    return moved;
}

}  // namespace privatefile
