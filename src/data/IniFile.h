#pragma once

#include <sys/stat.h>

#include <QString>
#include <QStringList>
#include <functional>

#include "util/Result.h"
#include "util/TextEncoding.h"

// A settings file read and written with Windows profile semantics: "key=value" lines under
// "[section]" headers, names compared without regard to case, the value taken after the first
// "=" up to a NUL and trimmed, no escapes or comments inside a value (a ";" is part of it), at
// most 254 characters. Lines end at CR LF, LF or a lone CR. Other lines of the file are kept as
// they are when a key is written.
//
// Old installations wrote the file in the desktop's ANSI code page: text that is not UTF-8 is
// read as GB18030 and written back in it. The file is read once and again only when it changes
// on disk, not once per key.
class IniFile {
public:
    static constexpr int kMaxValueLength = 254;
    // A settings file is a few keys; one far larger is no settings file and is not read.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    using Encoding = textencoding::Encoding;
    // Run on the opened file before its content is used (its owner and mode, say); what it fails
    // with, load() fails with.
    using Check = std::function<Result<>(const QString& path, const struct stat& opened)>;

    explicit IniFile(QString path, Check check = {});

    const QString& path() const { return m_path; }
    bool exists() const;

    // Reads the file unless it is read already and unchanged. A missing file is empty; a file
    // that cannot be read or is not text fails with a text that names it and the reason, and so
    // does a link, a folder or a pipe at its name, or a file larger than kMaxFileBytes.
    Result<> load() const;
    Encoding encoding() const { return m_encoding; }

    // The empty text for a missing file, section or key, and for a file that cannot be read.
    QString read(const QString& section, const QString& key) const;

    // Creates the file, section or key as needed; the file is readable by its owner only. A file
    // that cannot be read or written fails with a text that names it and the reason.
    Result<> write(const QString& section, const QString& key, const QString& value);

private:
    struct Signature {
        bool present = false;
        qint64 size = 0;
        qint64 modified = 0;  // nanoseconds
        quint64 inode = 0;
        int error = 0;  // why stat failed
        bool operator==(const Signature& o) const {
            return present == o.present && size == o.size && modified == o.modified &&
                   inode == o.inode;
        }
    };
    Signature signatureOnDisk() const;

    QString m_path;
    Check m_check;
    mutable bool m_loaded = false;
    mutable Signature m_signature;
    mutable QStringList m_lines;
    mutable Encoding m_encoding = Encoding::Utf8;
};
