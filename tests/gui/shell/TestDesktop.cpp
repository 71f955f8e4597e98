#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "gui/shell/Application.h"
#include "gui/shell/FirstAdminDialog.h"
#include "gui/shell/LoginWindow.h"
#include "gui/shell/MainWindow.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/WindowHelpers.h"

// The program as prepared at start: Qt's own texts, dates and numbers, icon, captions.
class TestDesktop : public QObject {
    Q_OBJECT

    // Width of a caption in the measure the windows are sized by: the application font, bold.
    static int captionWidth(const QString& caption) {
        QFont font = QApplication::font();
        font.setBold(true);
        return QFontMetrics(font).horizontalAdvance(caption);
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        prepareDesktop();
    }

    void qtsOwnTextsAreChinese() {
        QVERIFY(loadQtTranslation());
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Save | QDialogButtonBox::Close);
        QStringList texts;
        for (QAbstractButton* b : box.buttons()) texts << b->text().remove(QLatin1Char('&'));
        texts.sort();
        for (const QString& t : texts)
            QVERIFY2(!t.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(t));
        QCalendarWidget calendar;
        calendar.setSelectedDate(QDate(2026, 12, 24));
        QCOMPARE(calendar.locale().monthName(12), QStringLiteral("十二月"));
    }

    void datesAndNumbersAreChineseWithADecimalPoint() {
        const QLocale locale;
        QCOMPARE(locale.language(), QLocale::Chinese);
        QCOMPARE(locale.territory(), QLocale::China);
        QCOMPARE(locale.toString(1234.5, 'f', 2), QStringLiteral("1234.50"));
        QCOMPARE(locale.toDouble(QStringLiteral("1234.5")), 1234.5);
        QCOMPARE(QWidget().locale().decimalPoint(), QStringLiteral("."));
    }

    void everyWindowCarriesTheProgramsIcon() {
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.pixmap(32).isNull());  // the SVG is drawn, not just named
        FirstAdminDialog dialog;
        QCOMPARE(dialog.windowIcon().cacheKey(), icon.cacheKey());
        MainWindow main;
        auto* child = new QWidget;
        QMdiSubWindow* sub = main.mdiArea()->addSubWindow(child);
        QCOMPARE(sub->windowIcon().cacheKey(), icon.cacheKey());
    }

    void loginShowsTheProductTitleLarge() {
        LoginWindow login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        auto* title = login.findChild<QLabel*>(QStringLiteral("lblTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), AppTitle());
        QVERIFY(title->font().pointSizeF() > 1.5 * login.font().pointSizeF());
        QVERIFY(title->geometry().bottom() <
                login.findChild<QWidget*>(QStringLiteral("txtUser"))->geometry().top());
    }

    void captionsAreWholeOnTheirWindows() {
        LoginWindow login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QVERIFY(login.windowTitle().endsWith(AppTitle()));
        QVERIFY2(login.width() > captionWidth(login.windowTitle()),
                 qPrintable(QString::number(login.width())));
        FirstAdminDialog first;
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(first.width() > captionWidth(first.windowTitle()));
    }
};

QTEST_MAIN(TestDesktop)
#include "TestDesktop.moc"
