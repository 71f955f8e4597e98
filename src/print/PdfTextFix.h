#pragma once

#include <QByteArray>
#include <QString>

// Qt writes a PDF's ToUnicode map from glyphs back to the first code point that shows the glyph.
// CJK fonts share one glyph between an ideograph and its radical form (青 and ⻘, 用 and ⽤), so
// a reader copying or searching the paper's text would get the radicals. This turns those
// entries back into the ideographs the glyphs were drawn for; the fonts are the paper's family
// in regular and bold. The map is rewritten in place, so every offset in the file still holds.
void restoreIdeographs(QByteArray* pdf, const QString& fontFamily);
