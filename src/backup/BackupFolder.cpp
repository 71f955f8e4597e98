#include "backup/BackupFolder.h"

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
    if (!QDir().mkpath(m_path))
        return Failure{QStringLiteral("无法创建备份文件夹 %1。").arg(m_path)};
    if (!QFile::setPermissions(
            m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return Failure{QStringLiteral("无法设置备份文件夹 %1 的权限。").arg(m_path)};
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
