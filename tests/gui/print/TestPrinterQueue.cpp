#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QtTest>
#include <limits>

#include "gui/print/PaperPreview.h"
#include "gui/print/PrinterStandIn.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "print/PdfReader.h"
#include "print/PrinterQueue.h"
#include "rental/RentalFixture.h"
#include "shell/Session.h"
#include "support/VerifyResult.h"
#include "util/Helpers.h"

namespace {

const QString kContractNo = QStringLiteral("2024060710000067");

QAction* previewAction(QWidget* preview, const char* text) {
    for (QAction* a : preview->findChildren<QAction*>())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", text)) return a;
    return nullptr;
}

}  // namespace

// Printing through a print server of the test's own, whose queue keeps the document it receives.
class TestPrinterQueue : public QObject {
    Q_OBJECT

    PrinterStandIn m_printer;
    std::unique_ptr<RentalFixture> m_shop;

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        QString why;
        QVERIFY2(m_printer.start(&why), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(availablePrinters(), QStringList{PrinterStandIn::kQueue}, 20000);
        setLoginActor(Actor{QStringLiteral("admin"), Role::Manager});
    }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        DialogSeam::clear();
    }
    void cleanup() { m_shop.reset(); }

    // The clerk picks the page in 页面设置 (or keeps A4), then 打印 with a number of copies: the
    // queue gets the paper's own PDF on that page, text layer fixed, with those copies and media.
    void printerGetsThePaperPdf_data() {
        QTest::addColumn<QPageSize::PageSizeId>("page");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("media");
        QTest::newRow("A4 as offered") << QPageSize::A4 << 1 << QStringLiteral("A4");
        QTest::newRow("A5, two copies") << QPageSize::A5 << 2 << QStringLiteral("A5");
        QTest::newRow("Letter, three copies") << QPageSize::Letter << 3 << QStringLiteral("Letter");
    }
    void printerGetsThePaperPdf() {
        QFETCH(QPageSize::PageSizeId, page);
        QFETCH(int, copies);
        QFETCH(QString, media);
        m_shop->rentOut();
        const qsizetype before = m_printer.jobs().size();
        bool printed = false;
        testsupport::whenModalShown([&](QWidget* preview) {
            if (page != QPageSize::A4) {
                QAction* setup = previewAction(preview, "Page setup");
                QVERIFY(setup);
                testsupport::whenModalShown([&](QWidget* dialog) {
                    auto* sizes = dialog->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
                    QVERIFY(sizes);
                    const int index = sizes->findText(QPageSize(page).name());
                    QVERIFY2(index >= 0, qPrintable(QPageSize(page).name()));
                    sizes->setCurrentIndex(index);
                    static_cast<QDialog*>(dialog)->accept();
                });
                setup->trigger();
            }
            QAction* print = previewAction(preview, "Print");
            QVERIFY(print);
            testsupport::whenModalShown([&](QWidget* dialog) {
                auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
                QVERIFY(printDialog);
                auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
                QVERIFY(printers);
                printers->setCurrentIndex(printers->findText(PrinterStandIn::kQueue));
                auto* count = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
                QVERIFY(count);
                count->setValue(copies);
                printed = true;
                printDialog->accept();
            });
            print->trigger();
            if (preview->isVisible()) static_cast<QDialog*>(preview)->reject();
        });
        DialogSeam::enableScripting(false);
        printContract(nullptr, m_shop->db->db(), kContractNo);
        DialogSeam::enableScripting(true);
        QVERIFY(printed);
        QVERIFY2(DialogSeam::shownTexts().isEmpty(),
                 qPrintable(DialogSeam::shownTexts().join('\n')));

        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs().size(), before + 1, 20000);
        const PrinterStandIn::Job job = m_printer.jobs().last();
        QCOMPARE(job.copies, copies);
        QVERIFY2(job.options.split(QLatin1Char(' ')).contains(QStringLiteral("media=") + media),
                 qPrintable(job.options));
        const QList<pdfreader::Page> pages = pdfreader::layout(job.document);
        QCOMPARE(pages.size(), 1);
        const QSizeF expected = QPageSize(page).size(QPageSize::Point);
        QVERIFY(qAbs(pages[0].size.width() - expected.width()) < 1);
        QVERIFY(qAbs(pages[0].size.height() - expected.height()) < 1);
        const QString text = pdfreader::text(job.document);
        QCOMPARE(pdfreader::firstRadical(text), char16_t(0));
        const QString squeezed = pdfreader::squeezed(text);
        for (const QString& expectedText :
             {AppTitle(), QStringLiteral("出租合同"), kContractNo,
              QStringLiteral("车牌号码") + RentalFixture::kPlate, QStringLiteral("租赁条款"),
              QStringLiteral("经办人:admin")})
            QVERIFY2(squeezed.contains(expectedText), qPrintable(expectedText));
        QCOMPARE(pdfreader::decodedQr(job.document), kContractNo);
    }

    // A job's copies reach the queue up to as many as the print dialog offers; more is refused
    // with the reason and nothing is queued (the next job is the next to arrive); fewer than one
    // prints one.
    void copiesBounded_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("queued");  // 0: refused
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("the dialog's most") << kMaxCopies << kMaxCopies;
        QTest::newRow("one more") << kMaxCopies + 1 << 0;
        QTest::newRow("the largest int") << std::numeric_limits<int>::max() << 0;
    }
    void copiesBounded() {
        QFETCH(int, asked);
        QFETCH(int, queued);
        QPrinter printer;
        QPrintDialog dialog(&printer);
        auto* count = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
        QVERIFY(count);
        QCOMPARE(count->maximum(), kMaxCopies);

        QByteArray pdf;
        {
            QBuffer buffer(&pdf);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            painter.drawText(100, 100, QStringLiteral("份数"));
        }
        const qsizetype before = m_printer.jobs().size();
        const Result<> sent =
            sendToPrinter(pdf, {PrinterStandIn::kQueue, QStringLiteral("copies"), asked, {}});
        QCOMPARE(bool(sent), queued > 0);
        if (!sent) {
            QCOMPARE(sent.failure().text,
                     QStringLiteral("无法发送到打印机 %1: 打印份数 %2 超过每次最多的 %3 份。")
                         .arg(PrinterStandIn::kQueue)
                         .arg(asked)
                         .arg(kMaxCopies));
            QVERIFY_RESULT(
                sendToPrinter(pdf, {PrinterStandIn::kQueue, QStringLiteral("next"), 1, {}}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs().size(), before + 1, 20000);
        QCOMPARE(m_printer.jobs().last().copies, sent ? queued : 1);
    }

    // The refusal names the queue as it is called, a "%1" in its name and all.
    void refusalNamesTheQueueAsItIs() {
        const Result<> sent = sendToPrinter(
            QByteArray("%PDF-1.4"), {QStringLiteral("前台%1"), QStringLiteral("copies"), 1000, {}});
        QVERIFY(!sent);
        QCOMPARE(sent.failure().text,
                 QStringLiteral("无法发送到打印机 前台%1: 打印份数 1000 超过每次最多的 999 份。"));
    }
};

QTEST_MAIN(TestPrinterQueue)
#include "TestPrinterQueue.moc"
