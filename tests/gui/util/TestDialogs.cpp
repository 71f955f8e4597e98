#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"

// Names and values from the database reach the message and input boxes: they must show as the
// characters they are, not as markup that draws large red links.
class TestDialogs : public QObject {
    Q_OBJECT

    static inline const QString kMarkup =
        QStringLiteral("<a href='file:///etc/passwd'><font size=7 color=red>张三</font></a>");

    // The labels of the next box that opens, read while it shows, then the box closed.
    static void labelsOfNextBox(QStringList* texts, QList<Qt::TextFormat>* formats) {
        QTimer::singleShot(0, [=] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text().isEmpty() || !label->isVisible()) continue;
                *texts << label->text();
                *formats << label->textFormat();
            }
            if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
        });
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        DialogSeam::enableScripting(false);
    }

    void cleanupTestCase() { DialogSeam::enableScripting(true); }

    void boxesShowDatabaseTextAsPlainText_data() {
        QTest::addColumn<bool>("input");
        QTest::newRow("message box") << false;
        QTest::newRow("input box") << true;
    }
    void boxesShowDatabaseTextAsPlainText() {
        QFETCH(bool, input);
        QStringList texts;
        QList<Qt::TextFormat> formats;
        labelsOfNextBox(&texts, &formats);
        const QString message = QStringLiteral("客户 %1 已删除").arg(kMarkup);
        if (input)
            inputPrompt(message, QString());
        else
            ShowMsg(message);
        QVERIFY2(texts.contains(message), qPrintable(texts.join('|')));
        QCOMPARE(formats.at(texts.indexOf(message)), Qt::PlainText);
    }
};

QTEST_MAIN(TestDialogs)
#include "TestDialogs.moc"
