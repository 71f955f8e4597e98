#include "data/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <optional>

#include "util/TextEncoding.h"

namespace {

// Control characters other than tabs, line ends and NUL (which ends a value) mean the file is
// not a settings file at all.
bool looksLikeText(const QString& text) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n' && c != 0) return false;
    }
    return true;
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
    if (value) {
        QString v = line.mid(eq + 1);
        const int nul = v.indexOf(QChar(0));
        if (nul >= 0) v.truncate(nul);
        *value = v.trimmed();
    }
    return true;
}

}  // namespace

IniFile::IniFile(QString path, Check check) : m_path(std::move(path)), m_check(std::move(check)) {}

bool IniFile::exists() const {
    return QFileInfo::exists(m_path);
}

IniFile::Signature IniFile::signatureOnDisk() const {
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0) {
        Signature missing;
        missing.error = errno;
        return missing;
    }
    return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            quint64(st.st_ino), 0};
}

Result<> IniFile::load() const {
    const Signature onDisk = signatureOnDisk();
    if (m_loaded && onDisk == m_signature) return {};
    const auto failure = [this](const QString& why) {
        return Failure{QStringLiteral("无法读取设置文件 %1:%2").arg(m_path, why),
                       Failure::Kind::Other};
    };
    m_lines.clear();
    m_encoding = Encoding::Utf8;
    if (!onDisk.present) {
        if (onDisk.error != ENOENT)
            return failure(QString::fromLocal8Bit(std::strerror(onDisk.error)));
        m_loaded = true;
        m_signature = onDisk;
        return {};
    }
    // One open that neither follows a link nor waits on a pipe; what is checked is what is read.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            return failure(QStringLiteral("这是一个链接,程序不经链接读取设置文件。"));
        return failure(QString::fromLocal8Bit(std::strerror(errno)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(file.errorString());
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failure(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(st.st_mode)) return failure(QStringLiteral("这是一个文件夹,不是文件。"));
    if (!S_ISREG(st.st_mode)) return failure(QStringLiteral("这不是普通文件。"));
    if (st.st_size > kMaxFileBytes)
        return failure(QStringLiteral("文件过大(%1 字节,设置文件最多 %2 字节)。")
                           .arg(qint64(st.st_size))
                           .arg(kMaxFileBytes));
    if (m_check) {
        if (const Result<> usable = m_check(m_path, st); !usable) return usable;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return failure(file.errorString());

    const std::optional<textencoding::Decoded> text = textencoding::decode(bytes);
    if (!text || !looksLikeText(text->text))
        return failure(QStringLiteral("文件内容不是设置文本(既非 UTF-8 也非 GB18030)。"));
    m_encoding = text->encoding;

    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    m_lines = text->text.split(lineEnd);
    if (!m_lines.isEmpty() && m_lines.last().isEmpty()) m_lines.removeLast();
    m_loaded = true;
    m_signature = onDisk;
    return {};
}

QString IniFile::read(const QString& section, const QString& key) const {
    if (!load()) return {};
    bool inSection = false;
    for (const QString& line : std::as_const(m_lines)) {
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
    // A file that could not be read is never replaced by one that holds a single key.
    if (const Result<> loaded = load(); !loaded) return loaded;
    QStringList lines = m_lines;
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

    const QString text = lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
    const QByteArray bytes = textencoding::encode(text, m_encoding).value_or(QByteArray());

    QSaveFile file(m_path);
    const auto failure = [&](const QString& why) {
        return Failure{QStringLiteral("无法保存设置文件 %1:%2").arg(m_path, why),
                       Failure::Kind::Other};
    };
    if (bytes.isEmpty()) return failure(QStringLiteral("文本无法按原文件的编码保存。"));
    if (!file.open(QIODevice::WriteOnly)) return failure(file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    if (!file.commit()) return failure(file.errorString());
    // QSaveFile keeps the permissions of a file it replaces; an older file may be wider.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_lines = lines;
    m_signature = signatureOnDisk();
    return {};
}
