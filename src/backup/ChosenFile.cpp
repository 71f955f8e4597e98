#include "backup/ChosenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

#include "util/PrivateFile.h"

namespace {

constexpr qint64 kChunk = qint64(1) << 20;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor with its scope.
class Descriptor {
    Q_DISABLE_COPY(Descriptor)

public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

Result<> copyInto(int from, int to, qint64 size, const QString& source, const QString& target,
                  const sqlitecopy::Progress& progress) {
    std::vector<char> buffer(kChunk);
    const int total = int((size + kChunk - 1) / kChunk);
    for (int done = 0;; ++done) {
        if (progress && !progress(done, total)) return Failure{sqlitecopy::kCancelled};
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return Failure{
                QStringLiteral("无法读取备份文件 %1:%2").arg(shown(source), systemText(errno))};
        if (n == 0) break;
        if (!privatefile::writeAll(to, buffer.data(), n))
            return Failure{
                QStringLiteral("无法写入临时文件 %1:%2").arg(shown(target), systemText(errno))};
    }
    return {};
}

}  // namespace

namespace chosenfile {

Result<> copyChosen(const QString& source, const QString& target,
                    const sqlitecopy::Progress& progress, const Refusal& refuse) {
    const int fd = ::open(QFile::encodeName(source).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return Failure{QStringLiteral("%1 是一个链接,请选择备份文件本身。").arg(shown(source))};
        return Failure{
            QStringLiteral("无法读取备份文件 %1:%2").arg(shown(source), systemText(error))};
    }
    const Descriptor from(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Failure{
            QStringLiteral("%1 不是普通文件,不是本系统的数据库备份。").arg(shown(source))};
    // A regular file never waits, so reading it blocking is as it always is.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (refuse) {
        QByteArray head(100, '\0');
        const ssize_t n = ::pread(fd, head.data(), size_t(head.size()), 0);
        head.resize(qMax<ssize_t>(n, 0));
        if (const QString why = refuse(head, st.st_size); !why.isEmpty()) return Failure{why};
    }
    const Result<int> created = privatefile::createNew(target);
    if (!created) return created.failure();
    const Descriptor to(*created);
    const Result<> copied = copyInto(fd, to.get(), st.st_size, source, target, progress);
    if (!copied) ::unlink(QFile::encodeName(target).constData());
    return copied;
}

}  // namespace chosenfile
