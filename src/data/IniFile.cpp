#include "data/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// "[name]" with blanks around the name allowed; returns the empty text for other lines.
QString sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool isSection(const QString& line) {
    return !sectionName(line).isEmpty();
}

bool keyMatches(const QString& line, const QString& key, QString* value = nullptr) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) return false;
    if (value) *value = line.mid(eq + 1).trimmed();
    return true;
}

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const {
    return QFileInfo::exists(m_path);
}

QString IniFile::read(const QString& section, const QString& key) const {
    bool inSection = false;
    for (const QString& line : readLines(m_path)) {
        if (isSection(line)) {
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && keyMatches(line, key, &value)) return value.left(kMaxValueLength);
    }
    return {};
}

Result<> IniFile::write(const QString& section, const QString& key, const QString& value) {
    QStringList lines = readLines(m_path);
    const QString entry = key + QLatin1Char('=') + value;

    int sectionStart = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0) {
            sectionStart = i;
            break;
        }
    }
    if (sectionStart < 0) {
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        int end = sectionStart + 1;
        while (end < lines.size() && !isSection(lines[end])) ++end;
        int found = -1;
        for (int i = sectionStart + 1; i < end && found < 0; ++i)
            if (keyMatches(lines[i], key)) found = i;
        if (found >= 0) {
            lines[found] = entry;
        } else {
            // After the section's last non-blank line, so a blank separator line stays below.
            int at = end;
            while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty()) --at;
            lines.insert(at, entry);
        }
    }

    QSaveFile file(m_path);
    const auto failure = [&] {
        return Failure{QStringLiteral("无法保存设置文件 %1:%2").arg(m_path, file.errorString()),
                       Failure::Kind::Other};
    };
    if (!file.open(QIODevice::WriteOnly)) return failure();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
    if (!file.commit()) return failure();
    // QSaveFile keeps the permissions of a file it replaces; an older file may be wider.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {};
}
