#pragma once

#include <QDir>
#include <QProcess>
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

// Without blanks and line breaks: wrapping may put a break anywhere.
inline QString squeezed(QString s) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return s.remove(blanks);
}

inline int pages(const QString& pdf) {
    static const QRegularExpression line(QStringLiteral("^Pages:\\s+(\\d+)"),
                                         QRegularExpression::MultilineOption);
    const auto m = line.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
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
