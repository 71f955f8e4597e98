#include "data/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <memory>

#include "data/GroupMembers.h"

namespace settings {

namespace {

QString& appDirOverride() {
    static QString dir;
    return dir;
}

// QFileInfo::isWritable reads permission bits only; creating a file is the real test. The probe
// is created exclusively and never through a link, so a planted name cannot make it truncate
// somebody's file.
bool directoryWritable(const QString& dir) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral(".carrental-write-test-%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(attempt);
        const QByteArray path = QFile::encodeName(QDir(dir).filePath(name));
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.constData());
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

QString configDirectory() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    return dir;
}

QString ownerName(uid_t uid) {
    const AccountEntry account = accountOf(uid);
    return account.name.isEmpty() ? QString::number(uid) : account.name;
}

QString modeText(mode_t mode) {
    QString bits;
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) bits += QLatin1Char((mode & (0400 >> i)) ? letters[i] : '-');
    return QStringLiteral("%1 (%2)").arg(mode & 07777, 4, 8, QLatin1Char('0')).arg(bits);
}

// Whoever may write the file chooses the database and the ODBC library that is loaded. An
// editor under a umask of 002 leaves it group-writable, harmless in the owner's own group.
Result<> mayBeUsed(const QString& path, const struct stat& st) {
    const bool trustedOwner = st.st_uid == geteuid() || st.st_uid == 0;
    const bool othersMayWrite =
        (st.st_mode & S_IWOTH) ||
        ((st.st_mode & S_IWGRP) &&
         !isOwnersPrivateGroup(membersOfGroup(st.st_gid), st.st_gid, accountOf(st.st_uid)));
    if (trustedOwner && !othersMayWrite) return {};
    return Failure{
        QStringLiteral("设置文件 %1 不安全:所有者为 %2,权限为 %3。程序只使用属于"
                       "本用户(或 root)且其他用户不能修改的设置文件。请改正它的"
                       "所有者或权限后再启动程序。")
            .arg(QDir::toNativeSeparators(path), ownerName(st.st_uid), modeText(st.st_mode)),
        Failure::Kind::Other};
}

// The file of the current path, kept so that it is read once and not once per key.
IniFile& settingsFile() {
    static std::unique_ptr<IniFile> file;
    const QString path = settingsFilePath();
    if (!file || file->path() != path) file = std::make_unique<IniFile>(path, &mayBeUsed);
    return *file;
}

}  // namespace

QString AppDir() {
    QString dir =
        appDirOverride().isEmpty() ? QCoreApplication::applicationDirPath() : appDirOverride();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

void setAppDir(const QString& dir) {
    appDirOverride() = dir;
}

QString settingsFilePath() {
    const QString inProgramDir = AppDir() + kFileName;
    if (QFileInfo::exists(inProgramDir)) return inProgramDir;
    const QString inConfigDir = QDir(configDirectory()).filePath(kFileName);
    if (QFileInfo::exists(inConfigDir)) return inConfigDir;
    return directoryWritable(AppDir()) ? inProgramDir : inConfigDir;
}

Result<> checkSettingsFile() {
    // Its owner and mode are checked on the opened file, before anything of it is used.
    return settingsFile().load();
}

QString dataDirectory() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    // The shop's customers and the administrators' hashes live here.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString ReadSetting(const QString& key) {
    return settingsFile().read(kSection, key);
}

Result<> WriteSetting(const QString& key, const QString& value) {
    return settingsFile().write(kSection, key, value);
}

}  // namespace settings
