#include "data/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace settings {

namespace {

QString& appDirOverride() {
    static QString dir;
    return dir;
}

bool directoryWritable(const QString& dir) {
    // QFileInfo::isWritable reads permission bits only; creating a file is the real test.
    QFile probe(QDir(dir).filePath(QStringLiteral(".carrental-write-test")));
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    probe.remove();
    return true;
}

QString configDirectory() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    return dir;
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

QString dataDirectory() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

QString ReadSetting(const QString& key) {
    return IniFile(settingsFilePath()).read(kSection, key);
}

Result<> WriteSetting(const QString& key, const QString& value) {
    return IniFile(settingsFilePath()).write(kSection, key, value);
}

}  // namespace settings
