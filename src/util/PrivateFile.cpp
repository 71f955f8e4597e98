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

int openExclusive(const QString& path) {
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
}

// A new file of the owner's alone, open for writing; -1 with errno set when none could be made.
int createScratch(const QString& target, const QString& prefix, QString* name) {
    for (int attempt = 0; attempt < 32; ++attempt) {
        *name = scratchName(target, prefix);
        const int fd = openExclusive(*name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

Result<int> createNew(const QString& path) {
    const int fd = openExclusive(path);
    if (fd >= 0) return fd;
    const int error = errno;
    const QString shown = QDir::toNativeSeparators(path);
    if (error == EEXIST || error == ELOOP)
        return Failure{QStringLiteral("无法创建文件 %1:那里已有同名的文件或链接,程序不会覆盖它。")
                           .arg(shown)};
    return Failure{QStringLiteral("无法创建文件 %1:%2").arg(shown, systemFailure(error).text)};
}

Result<> create(const QString& path) {
    const Result<int> fd = createNew(path);
    if (!fd) return fd.failure();
    ::close(*fd);
    return {};
}

bool writeAll(int fd, const char* bytes, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= n;
    }
    return true;
}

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
    const bool written = writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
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
