#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "gui/support/Controls.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/DateTimeInput.h"

namespace {

// As a keyboard sends it: a character that needs Shift comes after a bare Shift press, and
// `between` (another modifier) is pressed and released before each separator.
void typeOnKeyboard(QWidget* w, const QString& text, Qt::Key between) {
    for (const QChar c : text) {
        const bool separator = c == QLatin1Char(':') || c == QLatin1Char('-') || c == u' ';
        if (separator && between != Qt::Key_unknown) {
            // With no text: the modifier keys have no character for QTest to look up.
            QTest::sendKeyEvent(QTest::Press, w, between, QString(), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, between, QString(), Qt::NoModifier);
        }
        if (c == QLatin1Char(':')) {
            QTest::keyPress(w, Qt::Key_Shift);
            QTest::keyPress(w, Qt::Key_Colon, Qt::ShiftModifier);
            QTest::keyRelease(w, Qt::Key_Colon, Qt::ShiftModifier);
            QTest::keyRelease(w, Qt::Key_Shift, Qt::ShiftModifier);
        } else {
            QTest::keyClick(w, c.toLatin1());
        }
    }
}

}  // namespace

class TestDateTimeInput : public QObject {
    Q_OBJECT

    std::unique_ptr<DateTimeInput> m_input;
    const QDateTime m_start{QDate(2026, 12, 24), QTime(15, 30, 45)};

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }

    void init() {
        m_input = std::make_unique<DateTimeInput>();
        m_input->setDateTime(m_start);
        m_input->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_input.get()));
        m_input->setFocus();
        QTRY_VERIFY(m_input->hasFocus());
    }

    void cleanup() { m_input.reset(); }

    void takesWhatAClerkTypes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("expected");
        const int year = QDate::currentDate().year();
        QTest::newRow("minutes") << "2026-12-25 09:00" << QDateTime({2026, 12, 25}, {9, 0});
        QTest::newRow("unpadded hour, seconds")
            << "2026-12-25 9:00:00" << QDateTime({2026, 12, 25}, {9, 0});
        QTest::newRow("this year") << "12-25 9:00" << QDateTime({year, 12, 25}, {9, 0});
        QTest::newRow("the shown form")
            << "2027-01-02 03:04:05" << QDateTime({2027, 1, 2}, {3, 4, 5});
    }

    void takesWhatAClerkTypes() {
        QFETCH(QString, typed);
        QFETCH(QDateTime, expected);
        QTest::keyClicks(m_input.get(), typed);
        QCOMPARE(m_input->text(), typed);
        QTest::keyClick(m_input.get(), Qt::Key_Return);
        QCOMPARE(m_input->dateTime(), expected);
        QCOMPARE(m_input->text(), expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    void modifierPressesNeverEndTheEntry_data() {
        QTest::addColumn<int>("between");
        QTest::newRow("Shift alone") << int(Qt::Key_unknown);
        QTest::newRow("Ctrl") << int(Qt::Key_Control);
        QTest::newRow("Alt") << int(Qt::Key_Alt);
        QTest::newRow("AltGr") << int(Qt::Key_AltGr);
        QTest::newRow("Meta") << int(Qt::Key_Meta);
        QTest::newRow("Mode_switch") << int(Qt::Key_Mode_switch);
    }

    void modifierPressesNeverEndTheEntry() {
        QFETCH(int, between);
        const QString typed = QStringLiteral("2027-01-08 09:00:00");
        typeOnKeyboard(m_input.get(), typed, Qt::Key(between));
        QVERIFY(m_input->isTyping());
        QCOMPARE(m_input->text(), typed);
        QTest::keyClick(m_input.get(), Qt::Key_Return);
        QCOMPARE(m_input->dateTime(), QDateTime({2027, 1, 8}, {9, 0}));
    }

    // A section that filled up has stepped on by itself; the Shift before ":" keeps that step.
    void shiftKeepsASectionsStep() {
        m_input->setCurrentSection(QDateTimeEdit::HourSection);
        m_input->setSelectedSection(QDateTimeEdit::HourSection);
        typeOnKeyboard(m_input.get(), QStringLiteral("09:05"), Qt::Key_unknown);
        m_input->clearFocus();
        QCOMPARE(m_input->dateTime(), QDateTime(m_start.date(), QTime(9, 5, 45)));
    }

    // What a Chinese input method hands over: full-width characters, committed or as keys.
    void takesWhatAnInputMethodCommits_data() {
        QTest::addColumn<QStringList>("pieces");  // "key:" pieces are key presses
        QTest::newRow("committed whole")
            << QStringList{QStringLiteral("２０２７－０１－０８　０９：００：００")};
        QTest::newRow("digits as keys, the colon committed")
            << QStringList{"key:2027-01-08 09", "：", "key:00", "：", "key:00"};
        QTest::newRow("composing between")
            << QStringList{"key:2027", "compose:shi", "－０１／０８", "compose:", "　９：００"};
        QTest::newRow("full-width keys") << QStringList{"key:２０２７－０１－０８　９：００"};
    }

    void takesWhatAnInputMethodCommits() {
        QFETCH(QStringList, pieces);
        QCOMPARE(QGuiApplication::focusObject(), m_input.get());
        for (const QString& piece : pieces) {
            if (piece.startsWith(QLatin1String("key:")))
                for (const QChar c : piece.mid(4))
                    QTest::sendKeyEvent(QTest::Click, m_input.get(), Qt::Key_unknown, QString(c),
                                        Qt::NoModifier);
            else if (piece.startsWith(QLatin1String("compose:")))
                controls::composeText(piece.mid(8));
            else
                controls::commitText(piece);
            QVERIFY(m_input->isTyping());
        }
        QVERIFY(m_input->text().startsWith(QLatin1String("2027-01")));
        QTest::keyClick(m_input.get(), Qt::Key_Return);
        QCOMPARE(m_input->dateTime(), QDateTime({2027, 1, 8}, {9, 0}));
    }

    void refusesAWrongKeyWhereTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letter") << "2026-1x2"
                                << "2026-12";
        QTest::newRow("five-digit year") << "20261"
                                         << "2026";
        QTest::newRow("fourth time section") << "12-25 9:00:00:"
                                             << "12-25 9:00:00";
    }

    void refusesAWrongKeyWhereTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QTest::keyClicks(m_input.get(), typed);
        QCOMPARE(m_input->text(), kept);
    }

    void aBeginningKeepsTheRest_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime kept({2026, 12, 24}, {15, 30, 45});
        QTest::newRow("year") << "2027" << 0 << QDateTime({2027, 12, 24}, {15, 30, 45});
        QTest::newRow("year and month") << "2027-01" << 0 << QDateTime({2027, 1, 24}, {15, 30, 45});
        QTest::newRow("corrected") << "2027-1" << 2 << QDateTime({2027, 12, 24}, {15, 30, 45});
        QTest::newRow("up to the hour")
            << "2026-12-24 08" << 0 << QDateTime({2026, 12, 24}, {8, 30, 45});
        QTest::newRow("half a month") << "2027-0" << 0 << kept;
        QTest::newRow("no such day") << "2026-02-30" << 0 << kept;
        QTest::newRow("typed away") << "2027" << 4 << kept;
    }

    void aBeginningKeepsTheRest() {
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(QDateTime, expected);
        QTest::keyClicks(m_input.get(), typed);
        for (int i = 0; i < backspaces; ++i) QTest::keyClick(m_input.get(), Qt::Key_Backspace);
        QVERIFY(m_input->isTyping());
        m_input->clearFocus();  // leaving the picker reads the text
        QVERIFY(!m_input->isTyping());
        QCOMPARE(m_input->dateTime(), expected);
        QCOMPARE(m_input->text(), expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    // A save through an access key reads the picker while the clerk is still typing in it.
    void theValueFollowsTheTypingAtOnce() {
        QTest::keyClicks(m_input.get(), QStringLiteral("2026-12-25 9:00"));
        QVERIFY(m_input->isTyping());
        QCOMPARE(m_input->dateTime(), QDateTime({2026, 12, 25}, {9, 0}));
        QCOMPARE(m_input->text(), QStringLiteral("2026-12-25 9:00"));
        QTest::keyClick(m_input.get(), Qt::Key_Escape);
        QVERIFY(!m_input->isTyping());
        QCOMPARE(m_input->dateTime(), m_start);
    }

    void aValueSetFromOutsideEndsTheTyping() {
        QTest::keyClicks(m_input.get(), QStringLiteral("2027-0"));
        // Half a month is no value yet: the year typed before it holds.
        QCOMPARE(m_input->dateTime(), QDateTime({2027, 12, 24}, {15, 30, 45}));
        const QDateTime cleared({2030, 1, 1}, {8, 0});
        m_input->setDateTime(cleared);
        QVERIFY(!m_input->isTyping());
        m_input->clearFocus();
        QCOMPARE(m_input->dateTime(), cleared);
        QCOMPARE(m_input->text(), QStringLiteral("2030-01-01 08:00:00"));
    }

    void colonStepsToTheNextSection() {
        m_input->setCurrentSection(QDateTimeEdit::HourSection);
        QTest::keyClick(m_input.get(), Qt::Key_Colon);
        QCOMPARE(m_input->currentSection(), QDateTimeEdit::MinuteSection);
        QCOMPARE(m_input->dateTime(), m_start);  // the hour left as it was

        m_input->setCurrentSection(QDateTimeEdit::HourSection);
        m_input->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(m_input.get(), QStringLiteral("9:"));
        QCOMPARE(m_input->currentSection(), QDateTimeEdit::MinuteSection);
        QTest::keyClicks(m_input.get(), QStringLiteral("05:"));
        QCOMPARE(m_input->currentSection(), QDateTimeEdit::SecondSection);
        QCOMPARE(m_input->dateTime(), QDateTime(m_start.date(), QTime(9, 5, 45)));
    }

    void hasACalendar() {
        QVERIFY(m_input->calendarPopup());
        QVERIFY(m_input->calendarWidget());
    }
};

QTEST_MAIN(TestDateTimeInput)
#include "TestDateTimeInput.moc"
