#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "data/ConnectionSetup.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "gui/shell/Application.h"
#include "gui/shell/LoginWindow.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/GuiPrompts.h"
#include "util/PasswordHash.h"

class TestFirstStart : public QObject {
    Q_OBJECT

    static void fillFirstAdmin(QWidget* dialog, const QString& pw, const QString& repeat) {
        dialog->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("店长"));
        dialog->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(pw);
        dialog->findChild<QLineEdit*>(QStringLiteral("txtRepeat"))->setText(repeat);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdSave")),
                          Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        setDatabaseOpener([] {
            GuiPrompts prompts;
            return openDatabaseFromSettings(prompts);
        });
    }

    void anEmptyMachineGetsADatabaseAndItsFirstAdministrator() {
        QVERIFY(!QFile::exists(settings::settingsFilePath()));
        bool mismatchRefused = false;
        testsupport::whenModalShown([&](QWidget* dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("frmFirstAdmin"));
            fillFirstAdmin(dialog, QStringLiteral("pw-1"), QStringLiteral("pw-2"));
            mismatchRefused =
                dialog->isVisible() && DialogSeam::shownTexts().value(0) ==
                                           QStringLiteral("两次输入的密码不一致,请重新输入!");
            fillFirstAdmin(dialog, QStringLiteral("pw-1"), QStringLiteral("pw-1"));
        });
        offerFirstAdministrator();
        QVERIFY(mismatchRefused);
        QVERIFY(QFile::exists(settings::settingsFilePath()));

        const auto rs =
            CurrentDb().OpenRecordset(QStringLiteral("select {名称}, {密码} from {管理员信息}"));
        QVERIFY(rs);
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rs->value(0, 0).toString(), QStringLiteral("店长"));
        QVERIFY(passwords::isHash(rs->value(0, 1).toString()));

        // Asked once only: with an administrator in place nothing is offered again.
        DialogSeam::clear();
        offerFirstAdministrator();
        QVERIFY(DialogSeam::shown().isEmpty());

        LoginWindow login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QVERIFY(login.findChild<QLineEdit*>(QStringLiteral("txtUser"))->text().isEmpty());
        QVERIFY(login.findChild<QLineEdit*>(QStringLiteral("txtPws"))->text().isEmpty());
        login.findChild<QLineEdit*>(QStringLiteral("txtUser"))->setText(QStringLiteral("店长"));
        login.findChild<QLineEdit*>(QStringLiteral("txtPws"))->setText(QStringLiteral("pw-1"));
        QSignalSpy spy(&login, &LoginWindow::loggedIn);
        login.cmdOK_Click();
        QCOMPARE(spy.count(), 1);
    }

    // A database the program may not work on ends the start once it is reported: no first
    // administrator and no login are offered.
    void aRefusedDatabaseEndsTheStart() {
        const QString file = QDir(testsupport::programDir()).filePath(QStringLiteral("shop.sqlite"));
        {
            ConnectionSettings s;
            s.database = file;
            Database legacy(s);
            QVERIFY(legacy.open());
            QVERIFY(legacy.executeScript(testsupport::legacyFixture(QStringLiteral("sqlite"))));
            QVERIFY(legacy.executeScript(QStringLiteral("drop table 会员类型信息")));
        }
        QVERIFY(settings::WriteSetting(settings::kSqlDatabase, file));
        resetCurrentDb();
        DialogSeam::clear();
        // A start that went on to its event loop is ended, and fails below.
        QTimer endLoop;
        endLoop.setSingleShot(true);
        connect(&endLoop, &QTimer::timeout, [] { QCoreApplication::exit(0); });
        endLoop.start(3000);
        QCOMPARE(runApplication(*qobject_cast<QApplication*>(QCoreApplication::instance())), 1);
        QCOMPARE(DialogSeam::shown().size(), 1);
        QVERIFY2(DialogSeam::shownTexts().first().contains(QStringLiteral("表 会员类型信息")),
                 qPrintable(DialogSeam::shownTexts().first()));
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }
};

QTEST_MAIN(TestFirstStart)
#include "TestFirstStart.moc"
