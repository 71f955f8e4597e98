#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "util/Result.h"

// The `backups` folder beside the embedded database and the dated copies in it,
// carrental-yyyyMMdd-HHmmss.sqlite. Other files there (the copy kept before a restore) are left
// alone by the retention.
class BackupFolder {
public:
    static constexpr int kDailyCopies = 14;
    static constexpr int kMonthlyCopies = 12;

    explicit BackupFolder(const QString& databasePath);

    const QString& path() const { return m_path; }
    // Creates the folder if needed; it is the owner's alone (0700) either way.
    Result<> ensure() const;

    static QString fileNameFor(const QDateTime& time);
    // The time a copy's name carries; nothing for any other name.
    static std::optional<QDateTime> timeOf(const QString& fileName);

    // The dated copies, oldest first.
    QList<QDateTime> copies() const;
    QString filePath(const QDateTime& time) const;

    // Which of `times` are kept: the newest copy of each of the 14 latest days that have one and
    // the newest of each of the 12 latest months that have one.
    static QList<QDateTime> retained(QList<QDateTime> times);
    // Deletes every dated copy the retention does not keep.
    Result<> prune() const;

private:
    QString m_path;
};
