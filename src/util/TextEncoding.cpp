#include "util/TextEncoding.h"

#include <iconv.h>

#include <QStringDecoder>

namespace textencoding {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Through iconv: Qt built without ICU has no GB18030 codec.
std::optional<QByteArray> convert(const QByteArray& bytes, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::nullopt;
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    const size_t converted = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (converted == size_t(-1) || inLeft != 0) return std::nullopt;
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<Decoded> decode(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf8Bom)) {
        if (auto text = decodeUtf8(bytes.mid(kUtf8Bom.size())))
            return Decoded{*text, Encoding::Utf8WithBom};
    } else if (auto text = decodeUtf8(bytes)) {
        return Decoded{*text, Encoding::Utf8};
    }
    if (const auto gb = convert(bytes, "UTF-8", "GB18030"))
        return Decoded{QString::fromUtf8(*gb), Encoding::Gb18030};
    return std::nullopt;
}

std::optional<QByteArray> encode(const QString& text, Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8:
            return text.toUtf8();
        case Encoding::Utf8WithBom:
            return kUtf8Bom + text.toUtf8();
        case Encoding::Gb18030:
            return convert(text.toUtf8(), "GB18030", "UTF-8");
    }
    return std::nullopt;
}

}  // namespace textencoding
