#include "print/PdfTextFix.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>

namespace {

constexpr char16_t kFirstRadical = 0x2E80;  // CJK Radicals Supplement, then Kangxi Radicals
constexpr char16_t kLastRadical = 0x2FDF;
constexpr char16_t kFirstIdeograph = 0x3400;  // Extension A, then the unified ideographs
constexpr char16_t kLastIdeograph = 0x9FFF;

QString range(char16_t first, char16_t last) {
    QString s;
    s.reserve(last - first + 1);
    for (char16_t c = first; c <= last; ++c) s += QChar(c);
    return s;
}

// Each radical code point of the font that shares its glyph with an ideograph, and that one.
void addSharedGlyphs(const QFont& font, QHash<char16_t, char16_t>* out) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return;
    const QString ideographs = range(kFirstIdeograph, kLastIdeograph);
    const QList<quint32> ideographGlyphs = raw.glyphIndexesForString(ideographs);
    QHash<quint32, char16_t> ideographOfGlyph;
    for (int i = 0; i < ideographGlyphs.size(); ++i)
        if (ideographGlyphs[i] != 0 && !ideographOfGlyph.contains(ideographGlyphs[i]))
            ideographOfGlyph.insert(ideographGlyphs[i], ideographs[i].unicode());
    const QString radicals = range(kFirstRadical, kLastRadical);
    const QList<quint32> radicalGlyphs = raw.glyphIndexesForString(radicals);
    for (int i = 0; i < radicalGlyphs.size(); ++i) {
        const auto found = ideographOfGlyph.constFind(radicalGlyphs[i]);
        if (radicalGlyphs[i] != 0 && found != ideographOfGlyph.constEnd() &&
            !out->contains(radicals[i].unicode()))
            out->insert(radicals[i].unicode(), *found);
    }
}

const QHash<char16_t, char16_t>& ideographOfRadical(const QString& family) {
    static QHash<QString, QHash<char16_t, char16_t>> cache;
    auto it = cache.find(family);
    if (it == cache.end()) {
        QHash<char16_t, char16_t> map;
        QFont regular(family);
        addSharedGlyphs(regular, &map);
        QFont bold(family);
        bold.setBold(true);
        addSharedGlyphs(bold, &map);
        it = cache.insert(family, map);
    }
    return *it;
}

// Rewrites the destination code points of one "<src> <dst>" or "<lo> <hi> [<dst> ...]" line.
void fixLine(char* line, int length, int skipTokens, const QHash<char16_t, char16_t>& map) {
    int token = 0;
    for (int i = 0; i < length; ++i) {
        if (line[i] != '<') continue;
        int end = i + 1;
        while (end < length && line[end] != '>') ++end;
        if (end >= length) return;
        const bool destination = token++ >= skipTokens;
        if (destination && end - i - 1 == 4) {
            bool ok = false;
            const auto code = static_cast<char16_t>(QByteArray(line + i + 1, 4).toUInt(&ok, 16));
            const auto found = ok ? map.constFind(code) : map.constEnd();
            if (found != map.constEnd()) {
                const QByteArray hex =
                    QByteArray::number(*found, 16).toUpper().rightJustified(4, '0');
                memcpy(line + i + 1, hex.constData(), 4);
            }
        }
        i = end;
    }
}

}  // namespace

void restoreIdeographs(QByteArray* pdf, const QString& fontFamily) {
    const QHash<char16_t, char16_t>& map = ideographOfRadical(fontFamily);
    if (map.isEmpty()) return;
    char* data = pdf->data();
    for (const char* section : {"beginbfrange", "beginbfchar"}) {
        const QByteArray begin(section);
        const QByteArray end = QByteArray("end") + begin.mid(5);
        const int skip = begin == "beginbfrange" ? 2 : 1;
        for (qsizetype at = pdf->indexOf(begin); at >= 0; at = pdf->indexOf(begin, at)) {
            const qsizetype stop = pdf->indexOf(end, at);
            if (stop < 0) break;
            qsizetype lineStart = at + begin.size();
            while (lineStart < stop) {
                qsizetype lineEnd = pdf->indexOf('\n', lineStart);
                if (lineEnd < 0 || lineEnd > stop) lineEnd = stop;
                fixLine(data + lineStart, int(lineEnd - lineStart), skip, map);
                lineStart = lineEnd + 1;
            }
            at = stop;
        }
    }
}
