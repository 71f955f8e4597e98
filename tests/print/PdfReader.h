#pragma once

#include <QDir>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What a customer's PDF reader sees in a paper: poppler's text and font lists, and the QR code as
// zbar reads it off the page rendered at 200 dpi.
namespace pdfreader {

inline QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text in drawing order, so a wrapped cell reads on in one piece.
inline QString text(const QString& pdf) {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
}

// The text as the page shows it, each line read left to right.
inline QString pageText(const QString& pdf) {
    return run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

// Without blanks and line breaks: wrapping may put a break anywhere.
inline QString squeezed(QString s) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return s.remove(blanks);
}

// The first look-alike radical in `text` (⻋ for 车, ⼈ for 人, ⻘ for 青), or 0: a text layer
// that a search or an archive reads as the paper says holds none.
inline char16_t firstRadical(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) return c.unicode();
    return 0;
}

inline int pages(const QString& pdf) {
    static const QRegularExpression line(QStringLiteral("^Pages:\\s+(\\d+)"),
                                         QRegularExpression::MultilineOption);
    const auto m = line.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Each page's size and the box of every word on it, in points from the top left.
struct Word {
    QString text;
    QRectF box;
};
struct Page {
    QSizeF size;
    QList<Word> words;
};

inline QList<Page> layout(const QString& pdf) {
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|"
                       "<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" "
                       "yMax=\"([\\d.-]+)\">([^<]*)</word>"));
    QList<Page> pages;
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.append({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (!pages.isEmpty()) {
            const QPointF topLeft(m.captured(3).toDouble(), m.captured(4).toDouble());
            const QPointF bottomRight(m.captured(5).toDouble(), m.captured(6).toDouble());
            pages.last().words.append({m.captured(7), QRectF(topLeft, bottomRight)});
        }
    }
    return pages;
}

struct Font {
    QString name;
    bool embedded = false;
};

// pdffonts: a two-line header, then name type encoding emb sub uni object id.
inline QList<Font> fonts(const QString& pdf) {
    QList<Font> out;
    const QStringList lines =
        run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    static const QRegularExpression row(
        QStringLiteral("^(\\S+)\\s.*\\s(yes|no)\\s+(yes|no)\\s+"
                       "(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
    for (int i = 2; i < lines.size(); ++i) {
        const auto m = row.match(lines[i]);
        if (m.hasMatch()) out.append({m.captured(1), m.captured(2) == QStringLiteral("yes")});
    }
    return out;
}

inline QString decodedQr(const QString& pdf) {
    QTemporaryDir dir;
    const QString prefix = QDir(dir.path()).filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"), QStringLiteral("1"),
         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), pdf, prefix});
    return run(QStringLiteral("zbarimg"),
               {QStringLiteral("-q"), QStringLiteral("--raw"), prefix + QStringLiteral(".png")})
        .trimmed();
}

}  // namespace pdfreader
