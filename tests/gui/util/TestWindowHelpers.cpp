#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/WindowHelpers.h"

class TestWindowHelpers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() { DialogSeam::clear(); }

    void checkRequiredReportsTheFirstEmptyInput() {
        QDialog window;
        auto* blank = new QLineEdit(&window);
        blank->setProperty(kTagProperty, QStringLiteral("1"));
        blank->setText(QStringLiteral(" "));  // blanks count as filled
        auto* optional = new QLineEdit(&window);
        auto* combo = new QComboBox(&window);
        combo->setEditable(true);
        combo->setProperty(kTagProperty, QStringLiteral("1"));
        auto* later = new QLineEdit(&window);
        later->setProperty(kTagProperty, QStringLiteral("1"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(!CheckRequired(&window));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("必填项,不允许为空!")});
        QTRY_VERIFY(combo->hasFocus());
        Q_UNUSED(optional);

        combo->setEditText(QStringLiteral("x"));
        later->setText(QStringLiteral("y"));
        QVERIFY(CheckRequired(&window));
    }

    void clearInputsEmptiesAndSetsPickersToNow() {
        QDialog window;
        auto* edit = new QLineEdit(QStringLiteral("x"), &window);
        auto* combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("男"), QStringLiteral("女")});
        auto* picker = new QDateTimeEdit(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), &window);
        const QDateTime now(QDate(2026, 12, 24), QTime(9, 30));
        ClearInputs(&window, now);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(combo->currentText(), QString());
        QCOMPARE(combo->count(), 2);
        QCOMPARE(picker->dateTime(), now);
    }

    void setFormCaptionsAppendsTheTitleOnce() {
        QDialog window;
        window.setWindowTitle(QStringLiteral("车辆信息编辑"));
        window.show();
        SetFormCaptions();
        SetFormCaptions();
        QCOMPARE(window.windowTitle(), QStringLiteral("车辆信息编辑-") + AppTitle());
    }
};

QTEST_MAIN(TestWindowHelpers)
#include "TestWindowHelpers.moc"
