#include <QDialog>
#include <QTest>
#include <memory>

#include "gui/shell/Screens.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"

class TestScreenRegistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerAllScreens();
    }

    void everyNamedScreenIsRegistered() {
        for (const QString& name : screens::lists())
            QVERIFY2(ScreenRegistry::hasList(name), qPrintable(name));
        for (const QString& name : screens::editors())
            QVERIFY2(ScreenRegistry::hasEditor(name), qPrintable(name));
    }

    void anUnknownScreenIsReported() {
        DialogSeam::clear();
        QTest::ignoreMessage(QtCriticalMsg, "no screen named frmNowhere is registered");
        QCOMPARE(ScreenRegistry::createList(QStringLiteral("frmNowhere")), nullptr);
        QTest::ignoreMessage(QtCriticalMsg, "no screen named frmNowhere is registered");
        QWidget parent;
        QCOMPARE(ScreenRegistry::createEditor(QStringLiteral("frmNowhere"), &parent), nullptr);
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList(2, QStringLiteral("程序错误:没有名为“frmNowhere”的窗口。")));
    }
};

QTEST_MAIN(TestScreenRegistry)
#include "TestScreenRegistry.moc"
