#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/print/PaperPreview.h"
#include "gui/rental/RentalEditWindow.h"
#include "gui/rental/ReturnWindow.h"
#include "gui/rental/WindowDriver.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "print/PaperLayout.h"
#include "print/PdfReader.h"
#include "rental/RentalFixture.h"
#include "shell/Session.h"
#include "util/Helpers.h"

using namespace rentaltest;

namespace {

// The paper a job would save, as its reader sees it.
QString savedText(const PaperJob& job) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paper.pdf"));
    const Result<> saved = job.savePdf(path, paperPageLayout());
    if (!saved) return saved.failure().text;
    return pdfreader::squeezed(pdfreader::text(path));
}

QFileDevice::Permissions ownerOnly() {
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
           QFileDevice::WriteUser;
}

QAction* previewAction(QWidget* preview, const char* text) {
    for (QAction* a : preview->findChildren<QAction*>())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", text)) return a;
    return nullptr;
}

// A file of somebody else's at `target`, and a link to it at `link`, as a planted name would be.
void plantLink(const QString& link, const QString& target) {
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("not yours");
    victim.close();
    QVERIFY(QFile::link(target, link));
}

void verifyVictimUntouched(const QString& target) {
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("not yours"));
    QVERIFY(QFile::permissions(target) != ownerOnly());
}

void setDocumentsFolder(bool present) {
    const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
    if (present)
        QDir().mkpath(documents);
    else
        QDir(documents).removeRecursively();
}

QStringList titles() {
    QStringList out;
    for (const PaperJob& job : PreviewSeam::opened()) out << job.title;
    return out;
}

}  // namespace

class TestPaperPreview : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    QString storedContractNo() {
        return m_shop->db->scalar(QStringLiteral("select max({合同编号}) from {汽车租赁信息}"))
            .toString();
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        // No print server: the machine has no printer, whatever runs on the host.
        qputenv("CUPS_SERVER",
                QFile::encodeName(QDir::home().filePath(QStringLiteral("no-cups.sock"))));
        setLoginActor(Actor{QStringLiteral("admin"), Role::Manager});
    }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        DialogSeam::clear();
        PreviewSeam::clear();
    }
    void cleanup() {
        PreviewSeam::setOpener({});
        m_shop.reset();
    }

    void contractAfterAdding() {
        RentalEditWindow editor;
        editor.show();
        QVERIFY(!child<QPushButton>(editor, "cmdPrint")->isEnabled());
        lookup(editor, "Text3")->setText(RentalFixture::kPlate);
        lookup(editor, "Text4")->setText(m_shop->customer);
        lookup(editor, "Text5")->setText(QStringLiteral("日租"));
        picker(editor, "Text6")->setDateTime(RentalFixture::friday());
        picker(editor, "Text7")->setDateTime(RentalFixture::monday());
        child<QComboBox>(editor, "Text8")->setCurrentText(QStringLiteral("是"));
        child<QComboBox>(editor, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        edit(editor, "Text1")->setText(QStringLiteral("3000"));
        DialogSeam::queueAnswer(msgstyle::kNo);
        click(editor, "cmdAddNew");

        QCOMPARE(titles(), QStringList{QStringLiteral("出租合同 ") + storedContractNo()});
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{QStringLiteral("新增记录成功,是否继续新增?")});
        const QString text = savedText(PreviewSeam::opened().first());
        // The explanation exactly as the editor showed it, and the deposit as typed.
        QVERIFY(text.contains(pdfreader::squeezed(child<QLabel>(editor, "Label1")->text())));
        QVERIFY(text.contains(QStringLiteral("3000.00元")));
        QVERIFY(text.contains(QStringLiteral("经办人:admin")));
    }

    void contractOfAStoredOne() {
        const qint64 id = m_shop->rentOut();
        RentalEditWindow editor;
        setRecordCondition(&editor, id);
        QWidget* openedOver = nullptr;
        QStringList opened;
        PreviewSeam::setOpener([&](QWidget* parent, const PaperJob& job) {
            openedOver = parent;
            opened << job.title;
        });
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QVERIFY(child<QPushButton>(editor, "cmdPrint")->isEnabled());
        QWidget* box = edit(editor, "Text1");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(opened, QStringList{QStringLiteral("出租合同 2024060710000067")});
        QCOMPARE(openedOver, &editor);

        DialogSeam::queueAnswer(msgstyle::kYes);
        click(editor, "cmdSave");
        QCOMPARE(opened.size(), 2);
        QVERIFY(!editor.isVisible());
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("是否打印?")});
    }

    void receiptBeforeAndAfterTheReturn() {
        const qint64 id = m_shop->rentOut();
        ReturnWindow back;
        setRecordCondition(&back, id);
        back.show();
        picker(back, "Text11")->setDateTime(RentalFixture::monday());
        child<QComboBox>(back, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        edit(back, "Text15")->setText(QStringLiteral("3"));
        edit(back, "Text12")->setText(QStringLiteral("50"));
        edit(back, "Text17")->setText(QStringLiteral("油箱未加满"));

        click(back, "cmdPrint");
        QCOMPARE(titles(), QStringList{QStringLiteral("还车结算单 2024060710000067")});
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(),
                 QStringLiteral("出租"));
        const QString before = savedText(PreviewSeam::opened().first());
        for (const QString& expected :
             {QStringLiteral("加油费50.00元"), QStringLiteral("实际租车费用830.00元"),
              QStringLiteral("结算应找零1890.00元"), QStringLiteral("油箱未加满")})
            QVERIFY2(before.contains(expected), qPrintable(expected));

        click(back, "cmdSave");
        QVERIFY(!back.isVisible());
        QCOMPARE(PreviewSeam::opened().size(), 2);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(),
                 QStringLiteral("归还"));
        const QString after = savedText(PreviewSeam::opened().last());
        QVERIFY(after.contains(QStringLiteral("结算应找零1890.00元")));
        QVERIFY(after.contains(QStringLiteral("油箱未加满")));
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void receiptWithNothingLoaded() {
        ReturnWindow back;
        back.show();
        QVERIFY(!child<QPushButton>(back, "cmdPrint")->isEnabled());
    }

    void failureIsTold() {
        printContract(nullptr, m_shop->db->db(), QStringLiteral("19990101000000011"));
        QVERIFY(PreviewSeam::opened().isEmpty());
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{QStringLiteral("找不到合同 19990101000000011!")});
    }

    // The real window, once, outside the seam: a preview whose "另存为PDF" writes the paper.
    // It opens over the whole work area with the page as wide as the window, and offers the
    // paper's name in ~/Documents, or in the home folder when there is none.
    void previewWindow_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("documents");
        QTest::newRow("name as chosen")
            << QStringLiteral("合同.pdf") << QStringLiteral("合同.pdf") << true;
        QTest::newRow("suffix added, no Documents folder")
            << QStringLiteral("合同") << QStringLiteral("合同.pdf") << false;
        QTest::newRow("cancelled") << QString() << QString() << true;
        QTest::newRow("folder that is not there")
            << QStringLiteral("missing/合同.pdf") << QString() << false;
    }
    void previewWindow() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, documents);
        setDocumentsFolder(documents);
        m_shop->rentOut();
        QTemporaryDir dir;
        QString offered;
        PreviewSeam::setSavePathChooser([&](QWidget*, const QString& proposal) {
            offered = proposal;
            return chosen.isEmpty() ? QString() : dir.filePath(chosen);
        });
        QString title;
        QAction* save = nullptr;
        QSize opened;
        QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
        testsupport::whenModalShown([&](QWidget* dialog) {
            title = dialog->windowTitle();
            opened = dialog->size();
            if (auto* widget = dialog->findChild<QPrintPreviewWidget*>()) zoom = widget->zoomMode();
            if (qobject_cast<QPrintPreviewDialog*>(dialog))
                save = dialog->findChild<QAction*>(QStringLiteral("actSavePdf"));
            if (save) {
                QCOMPARE(save->text(), QStringLiteral("另存为PDF"));
                DialogSeam::enableScripting(true);  // a failure to save is told through the seam
                save->trigger();
            }
            static_cast<QDialog*>(dialog)->reject();
        });
        DialogSeam::enableScripting(false);
        printContract(nullptr, m_shop->db->db(), QStringLiteral("2024060710000067"));
        DialogSeam::enableScripting(true);
        PreviewSeam::setSavePathChooser({});

        QCOMPARE(title, QStringLiteral("出租合同 2024060710000067"));
        QCOMPARE(opened, QGuiApplication::primaryScreen()->availableGeometry().size());
        QCOMPARE(zoom, QPrintPreviewWidget::FitToWidth);
        QVERIFY(save);
        const QDir folder =
            documents ? QDir(QDir::home().filePath(QStringLiteral("Documents"))) : QDir::home();
        QCOMPARE(offered, folder.filePath(QStringLiteral("出租合同-2024060710000067.pdf")));
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        if (written.isEmpty()) {
            QVERIFY(files.isEmpty());
            QCOMPARE(DialogSeam::shownTexts().size(), chosen.isEmpty() ? 0 : 1);
            return;
        }
        QCOMPARE(files, QStringList{written});
        const QString path = dir.filePath(written);
        QCOMPARE(QFile::permissions(path), ownerOnly());
        QVERIFY(pdfreader::squeezed(pdfreader::text(path)).contains(QStringLiteral("出租合同")));
        QCOMPARE(pdfreader::decodedQr(path), QStringLiteral("2024060710000067"));
    }

    // Without a printer 打印 says so first and offers "另存为PDF"; a clerk who goes on prints to a
    // file, offered where "另存为PDF" would save, and is told where it went. Either way the file
    // is a new one of the owner's alone, in place of the link planted at its name, and its text
    // reads as the paper's.
    void noPrinter_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("另存为PDF") << msgstyle::kYes;
        QTest::newRow("printed to a file anyway") << msgstyle::kOk;
    }
    void noPrinter() {
        QFETCH(int, answer);
        setDocumentsFolder(false);
        m_shop->rentOut();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("打印.pdf"));
        const QString victim = dir.filePath(QStringLiteral("victim.txt"));
        plantLink(path, victim);
        PreviewSeam::setSavePathChooser([&](QWidget*, const QString&) { return path; });
        bool dialogShown = false;
        QString preset;
        testsupport::whenModalShown([&](QWidget* preview) {
            QAction* print = previewAction(preview, "Print");
            QVERIFY(print);
            DialogSeam::enableScripting(true);
            DialogSeam::queueAnswer(answer);
            if (answer == msgstyle::kOk) {
                testsupport::whenModalShown([&](QWidget* dialog) {
                    auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
                    QVERIFY(printDialog);
                    dialogShown = true;
                    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                    QVERIFY(file);
                    preset = file->text();
                    file->setText(path);
                    printDialog->accept();
                });
            }
            print->trigger();
            if (preview->isVisible()) static_cast<QDialog*>(preview)->reject();
        });
        DialogSeam::enableScripting(false);
        printContract(nullptr, m_shop->db->db(), QStringLiteral("2024060710000067"));
        DialogSeam::enableScripting(true);
        PreviewSeam::setSavePathChooser({});

        const QList<DialogSeam::Shown> shown = DialogSeam::shown();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown[0].text.startsWith(QStringLiteral("未找到打印机")));
        QCOMPARE(shown[0].offered, QStringLiteral("另存为PDF"));
        if (answer == msgstyle::kYes) {
            QVERIFY(!dialogShown);
            QCOMPARE(shown.size(), 1);
        } else {
            QVERIFY(dialogShown);
            QCOMPARE(preset,
                     QDir::home().filePath(QStringLiteral("出租合同-2024060710000067.pdf")));
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown[1].text, kPrintedToFileMessage.arg(path));
        }
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(QFile::permissions(path), ownerOnly());
        verifyVictimUntouched(victim);
        const QString text = pdfreader::text(path);
        QCOMPARE(pdfreader::firstRadical(text), char16_t(0));
        for (const QString& expected :
             {AppTitle(), QStringLiteral("出租合同"), QStringLiteral("2024060710000067"),
              QStringLiteral("车牌号码京A10001")})
            QVERIFY2(pdfreader::squeezed(text).contains(expected), qPrintable(text));
    }
};

QTEST_MAIN(TestPaperPreview)
#include "TestPaperPreview.moc"
