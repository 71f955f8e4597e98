#pragma once

#include <QString>

#include "util/Result.h"

// A settings file read and written with Windows profile semantics: "key=value" lines under
// "[section]" headers, names compared without regard to case, the value taken after the first
// "=" and trimmed, no escapes or comments inside a value (a ";" is part of it), at most 254
// characters. Other lines of the file are kept as they are when a key is written.
class IniFile {
public:
    static constexpr int kMaxValueLength = 254;

    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    bool exists() const;

    // The empty text for a missing file, section or key.
    QString read(const QString& section, const QString& key) const;

    // Creates the file, section or key as needed; the file is readable by its owner only. A file
    // that cannot be written fails with a text that names it and the reason.
    Result<> write(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};
