#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/GuiPrompts.h"
#include "gui/util/WindowFit.h"
#include "gui/util/WindowHelpers.h"

// The real boxes, shown without Qt's translation: their buttons read Chinese all the same, and
// names and values from the database show as the characters they are, not as markup.
class TestDialogs : public QObject {
    Q_OBJECT

    // The captions of the modal box once it shows, then a click on the one named `press`.
    void answerWith(const QString& press) {
        auto texts = std::make_shared<QStringList>();
        m_width = 0;
        testsupport::whenModalShown([this, texts, press](QWidget* modal) {
            m_width = modal->width();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
                if (!b->isVisible()) continue;
                *texts << b->text();
                if (b->text() == press) chosen = b;
            }
            if (chosen) chosen->click();
        });
        m_pending = texts;
    }

    std::shared_ptr<QStringList> m_pending;
    int m_width = 0;  // of the box as shown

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

    void messageBoxes_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("information")
            << int(msgstyle::kInformation) << "确定" << QStringList{"确定"} << int(msgstyle::kOk);
        QTest::newRow("question, yes")
            << int(msgstyle::kQuestion) << "是" << QStringList{"是", "否"} << int(msgstyle::kYes);
        QTest::newRow("question, no")
            << int(msgstyle::kQuestion) << "否" << QStringList{"是", "否"} << int(msgstyle::kNo);
    }

    void messageBoxes() {
        QFETCH(int, style);
        QFETCH(QString, press);
        QFETCH(QStringList, buttons);
        QFETCH(int, answer);
        answerWith(press);
        QCOMPARE(ShowMsg(QStringLiteral("是否打印?"), style), answer);
        QCOMPARE(*m_pending, buttons);
        // A two-word question still leaves room for the whole title.
        QVERIFY(m_width >= captionWidth(AppTitle()));
    }

    // Enter presses the default button: 是 for a plain question, 否 for one that replaces or
    // deletes data, so a key pressed out of habit keeps the data.
    void enterAnswersTheDefault_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("answer");
        QTest::newRow("question") << int(msgstyle::kQuestion) << int(msgstyle::kYes);
        QTest::newRow("question that replaces data")
            << int(msgstyle::kQuestion | msgstyle::kDefaultNo) << int(msgstyle::kNo);
    }
    void enterAnswersTheDefault() {
        QFETCH(int, style);
        QFETCH(int, answer);
        testsupport::whenModalShown([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
        QCOMPARE(ShowMsg(QStringLiteral("是否恢复?"), style), answer);
    }

    void inputBoxButtons() {
        answerWith(QStringLiteral("取消"));
        bool accepted = true;
        QCOMPARE(inputPrompt(QStringLiteral("服务器"), QStringLiteral("db1"), false, &accepted),
                 QString());
        QVERIFY(!accepted);
        QCOMPARE(*m_pending, (QStringList{"确定", "取消"}));
        QVERIFY(m_width >= captionWidth(AppTitle()));

        testsupport::whenModalShown([](QWidget* modal) {
            modal->findChild<QLineEdit*>()->setText(QStringLiteral("db2"));
            for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("确定")) b->click();
        });
        QCOMPARE(inputPrompt(QStringLiteral("服务器"), QStringLiteral("db1"), false, &accepted),
                 QStringLiteral("db2"));
        QVERIFY(accepted);
    }

    void offeredButtonBesideOk() {
        answerWith(QStringLiteral("打开文件夹"));
        QCOMPARE(showMsgOffering(QStringLiteral("已保存"), QStringLiteral("打开文件夹")),
                 int(msgstyle::kYes));
        QCOMPARE(*m_pending, (QStringList{"确定", "打开文件夹"}));
        answerWith(QStringLiteral("确定"));
        QCOMPARE(showMsgOffering(QStringLiteral("已保存"), QStringLiteral("打开文件夹")),
                 int(msgstyle::kOk));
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
