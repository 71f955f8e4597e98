#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/GuiPrompts.h"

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

    // While the keychain asks to be unlocked the window waits, with a cancel, for its answer.
    void waitingShowsAWindowUntilTheAnswerOrCancel_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("answered") << false;
        QTest::newRow("cancelled") << true;
    }
    void waitingShowsAWindowUntilTheAnswerOrCancel() {
        QFETCH(bool, cancel);
        bool answered = false;
        bool shown = false;
        QTimer::singleShot(300, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            shown = dialog && dialog->objectName() == QLatin1String("prgWaiting") &&
                    dialog->isVisible() && dialog->labelText() == QStringLiteral("等一下");
            if (cancel && dialog)
                dialog->findChild<QPushButton*>()->click();
            else
                answered = true;
        });
        GuiPrompts prompts;
        const bool result = prompts.waitFor(QStringLiteral("等一下"), [&] { return answered; });
        QVERIFY(shown);
        QCOMPARE(result, !cancel);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestDialogs)
#include "TestDialogs.moc"
