#include <QTemporaryDir>
#include <QtTest>

#include "print/PdfReader.h"
#include "print/QrCode.h"

class TestQrCode : public QObject {
    Q_OBJECT

private slots:
    void decodesToTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modulePixels");
        QTest::newRow("contract number") << QStringLiteral("2024060710000067") << 8;
        QTest::newRow("longest time stamp") << QStringLiteral("200812312359591259") << 8;
        QTest::newRow("one pixel a module") << QStringLiteral("2024060710000067") << 1;
        QTest::newRow("past a small version") << QString(120, QLatin1Char('7')) << 4;
    }
    void decodesToTheText() {
        QFETCH(QString, text);
        QFETCH(int, modulePixels);
        const QImage qr = qrCodeImage(text, modulePixels);
        QVERIFY(!qr.isNull());
        QCOMPARE(qr.width(), qr.height());
        QCOMPARE(qr.width() % modulePixels, 0);
        // The quiet zone: the outer four modules stay white.
        QCOMPARE(qr.pixelColor(4 * modulePixels - 1, 4 * modulePixels - 1), QColor(Qt::white));
        QCOMPARE(qr.pixelColor(4 * modulePixels, 4 * modulePixels), QColor(Qt::black));

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("qr.png"));
        // Scaled up so a one-pixel module is still readable by the scanner.
        QVERIFY(qr.scaled(qr.width() * 8 / modulePixels, qr.height() * 8 / modulePixels).save(png));
        QCOMPARE(pdfreader::run(QStringLiteral("zbarimg"),
                                {QStringLiteral("-q"), QStringLiteral("--raw"), png})
                     .trimmed(),
                 text);
    }

    void nothingToEncode() {
        QVERIFY(qrCodeImage(QString()).isNull());
        QVERIFY(qrCodeImage(QStringLiteral("1"), 0).isNull());
    }
};

QTEST_MAIN(TestQrCode)
#include "TestQrCode.moc"
