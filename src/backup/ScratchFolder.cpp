#include "backup/ScratchFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

namespace {

const QString kPrefix = QStringLiteral("restore-");

bool isScratchName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^restore-[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

int openFolder(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Empties and removes the folder `name` of `parent`, which `fd` holds open and locked. Nothing
// is removed when an entry is anything but a regular file of ours.
bool removeLocked(int parent, const QByteArray& name, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    const int listed = ::dup(fd);
    if (listed < 0) return false;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return false;
    }
    QList<QByteArray> files;
    bool plain = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        struct stat file {};
        if (::fstatat(fd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
            plain = false;
            break;
        }
        files << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    if (!plain) return false;
    for (const QByteArray& file : files) {
        if (::unlinkat(fd, file.constData(), 0) != 0 && errno != ENOENT) return false;
    }
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

}  // namespace

ScratchFolder::ScratchFolder(const QString& parent) : m_parent(parent) {
    // Another desk's clean-up may take a folder in the moment between its creation and its lock:
    // a folder already unlinked when locked is made again.
    for (int attempt = 0; attempt < 3 && m_fd < 0; ++attempt) {
        QByteArray path =
            QFile::encodeName(QDir(parent).filePath(kPrefix + QStringLiteral("XXXXXX")));
        if (!::mkdtemp(path.data())) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
            st.st_nlink > 0) {
            m_fd = fd;
            m_name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    if (m_fd < 0 && m_error.isEmpty()) m_error = QStringLiteral("无法锁定临时文件夹。");
}

ScratchFolder::~ScratchFolder() {
    if (m_fd < 0) return;
    const int parent = openFolder(AT_FDCWD, QFile::encodeName(m_parent).constData());
    if (parent >= 0) {
        removeLocked(parent, QFile::encodeName(m_name), m_fd);
        ::close(parent);
    }
    ::close(m_fd);
}

QString ScratchFolder::filePath(const QString& name) const {
    return QDir(QDir(m_parent).filePath(m_name)).filePath(name);
}

void ScratchFolder::removeStale(const QString& parent) {
    const int at = openFolder(AT_FDCWD, QFile::encodeName(parent).constData());
    if (at < 0) return;
    const QStringList names = QDir(parent).entryList(
        {kPrefix + QLatin1Char('*')},
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!isScratchName(name)) continue;
        const QByteArray entry = QFile::encodeName(name);
        const int fd = openFolder(at, entry.constData());
        if (fd < 0) continue;
        // A lock held is a restore under way, here or at another desk.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removeLocked(at, entry, fd);
        ::close(fd);
    }
    ::close(at);
}
