#include <QtTest>

#include "print/PaperLayout.h"
#include "print/PdfTextFix.h"

class TestPdfTextFix : public QObject {
    Q_OBJECT

private slots:
    // 2ED8 ⻘ and 9752 青, 2F00 ⼀ and 4E00 一 share their glyphs in the paper's font.
    void radicalsBecomeIdeographs_data() {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QByteArray>("fixed");
        QTest::newRow("range with a list")
            << QByteArray(
                   "x\nbeginbfrange\n<2ED8> <2EDA> [<2ED8> <0041> <2F00>]\nendbfrange\n<2ED8>")
            << QByteArray(
                   "x\nbeginbfrange\n<2ED8> <2EDA> [<9752> <0041> <4E00>]\nendbfrange\n<2ED8>");
        QTest::newRow("single characters")
            << QByteArray("beginbfchar\n<2F00> <2F00>\n<0005> <2ED8>\nendbfchar")
            << QByteArray("beginbfchar\n<2F00> <4E00>\n<0005> <9752>\nendbfchar");
        QTest::newRow("two maps, surrogate pair left alone")
            << QByteArray(
                   "beginbfchar\n<0001> <D840DC00>\nendbfchar beginbfchar\n<0002> "
                   "<2F00>\nendbfchar")
            << QByteArray(
                   "beginbfchar\n<0001> <D840DC00>\nendbfchar beginbfchar\n<0002> "
                   "<4E00>\nendbfchar");
        QTest::newRow("no map") << QByteArray("<2F00> <2ED8>") << QByteArray("<2F00> <2ED8>");
        QTest::newRow("unterminated")
            << QByteArray("beginbfchar\n<0001> <2F00>") << QByteArray("beginbfchar\n<0001> <2F00>");
    }
    void radicalsBecomeIdeographs() {
        QFETCH(QByteArray, pdf);
        QFETCH(QByteArray, fixed);
        const qsizetype size = pdf.size();
        restoreIdeographs(&pdf, paperFontFamily());
        QCOMPARE(pdf, fixed);
        QCOMPARE(pdf.size(), size);  // every offset of the file still holds
    }
};

QTEST_MAIN(TestPdfTextFix)
#include "TestPdfTextFix.moc"
