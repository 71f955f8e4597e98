#include "backup/BackupFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

const QString kNameFormat = QStringLiteral("'carrental-'yyyyMMdd-HHmmss'.sqlite'");

// Keeps the newest time of each of the `limit` latest groups, a group being what `key` gives.
template <typename Key>
void keepNewestPerGroup(const QList<QDateTime>& newestFirst, int limit, Key key,
                        QSet<QDateTime>* kept) {
    QSet<qint64> groups;
    for (const QDateTime& t : newestFirst) {
        const qint64 group = key(t);
        if (groups.contains(group)) continue;
        if (groups.size() == limit) break;
        groups.insert(group);
        kept->insert(t);
    }
}

}  // namespace

BackupFolder::BackupFolder(const QString& databasePath)
    : m_path(QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("backups"))) {}

Result<> BackupFolder::ensure() const {
    const QString cannotMake = QStringLiteral("无法创建备份文件夹 %1。").arg(m_path);
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) return Failure{cannotMake};
    // Made the owner's alone at once; a folder an earlier version made wider is tightened through
    // the opened folder, and a link or another account's folder at that name is not used.
    const QByteArray path = QFile::encodeName(m_path);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) return Failure{cannotMake};
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Failure{cannotMake};
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    const bool tight =
        ours && ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0 || ::fchmod(fd, st.st_mode & S_IRWXU) == 0);
    ::close(fd);
    if (!ours) return Failure{cannotMake};
    if (!tight) return Failure{QStringLiteral("无法设置备份文件夹 %1 的权限。").arg(m_path)};
    return {};
}

QString BackupFolder::fileNameFor(const QDateTime& time) {
    return time.toString(kNameFormat);
}

std::optional<QDateTime> BackupFolder::timeOf(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^carrental-\\d{8}-\\d{6}\\.sqlite$"));
    if (!pattern.match(fileName).hasMatch()) return std::nullopt;
    const QDateTime t = QDateTime::fromString(fileName, kNameFormat);
    if (!t.isValid()) return std::nullopt;
    return t;
}

QList<QDateTime> BackupFolder::copies() const {
    QList<QDateTime> times;
    const QStringList names =
        QDir(m_path).entryList({QStringLiteral("carrental-*.sqlite")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (const auto t = timeOf(name)) times << *t;
    }
    std::sort(times.begin(), times.end());
    return times;
}

QString BackupFolder::filePath(const QDateTime& time) const {
    return QDir(m_path).filePath(fileNameFor(time));
}

QList<QDateTime> BackupFolder::retained(QList<QDateTime> times) {
    std::sort(times.begin(), times.end(), std::greater<>());
    QSet<QDateTime> kept;
    keepNewestPerGroup(
        times, kDailyCopies, [](const QDateTime& t) { return t.date().toJulianDay(); }, &kept);
    keepNewestPerGroup(
        times, kMonthlyCopies,
        [](const QDateTime& t) { return qint64(t.date().year()) * 12 + t.date().month(); }, &kept);
    QList<QDateTime> result(kept.cbegin(), kept.cend());
    std::sort(result.begin(), result.end());
    return result;
}

Result<> BackupFolder::prune() const {
    const QList<QDateTime> all = copies();
    const QList<QDateTime> keep = retained(all);
    QStringList failed;
    for (const QDateTime& t : all) {
        if (keep.contains(t)) continue;
        if (!QFile::remove(filePath(t))) failed << fileNameFor(t);
    }
    if (!failed.isEmpty())
        return Failure{
            QStringLiteral("无法删除旧的备份:%1").arg(failed.join(QStringLiteral(", ")))};
    return {};
}
