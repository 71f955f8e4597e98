#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The text files a shop edits itself (the settings file, the contract terms). Notepad and older
// installations wrote them in the desktop's ANSI code page, GB18030 on a Chinese Windows; newer
// ones in UTF-8, with or without a byte-order mark.
namespace textencoding {

enum class Encoding { Utf8, Utf8WithBom, Gb18030 };

struct Decoded {
    QString text;
    Encoding encoding = Encoding::Utf8;
};

// UTF-8 when the bytes are valid UTF-8 (a byte-order mark dropped), else GB18030; nothing when
// they are neither.
std::optional<Decoded> decode(const QByteArray& bytes);

// `text` in `encoding`; nothing when a character has no code there.
std::optional<QByteArray> encode(const QString& text, Encoding encoding);

}  // namespace textencoding
