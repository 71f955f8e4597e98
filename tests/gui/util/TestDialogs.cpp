#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/WindowFit.h"
#include "gui/util/WindowHelpers.h"

// The real boxes, shown without Qt's translation: their buttons read Chinese all the same.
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
};

QTEST_MAIN(TestDialogs)
#include "TestDialogs.moc"
