#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "booking/BookingService.h"
#include "gui/booking/BookingEditor.h"
#include "gui/booking/BookingScreens.h"
#include "gui/browse/ListScreenFixture.h"
#include "gui/browse/UsrCombo.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenNames.h"
#include "rental/RentalFixture.h"
#include "shell/Session.h"

using namespace listtest;

namespace {

QDateTime hoursAfterFriday(int hours) {
    return RentalFixture::friday().addSecs(qint64(hours) * 3600);
}

int bookingCount(TestDatabase& db) {
    return db.scalar(QStringLiteral("select count(*) from {预订信息}")).toInt();
}

}  // namespace

class TestBookingScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    // A booking of `plate` typed into a new editor, saved by its button.
    void typeAndSave(BookingEditor& w, const QString& plate, int fromHour, int toHour) {
        child<UsrCombo>(w, "cboCar")->setText(plate);
        child<UsrCombo>(w, "cboCustomer")->setText(m_shop->customer);
        child<UsrCombo>(w, "cboMode")->setText(schema::kModeDaily);
        child<QDateTimeEdit>(w, "dtStart")->setDateTime(hoursAfterFriday(fromHour));
        child<QDateTimeEdit>(w, "dtEnd")->setDateTime(hoursAfterFriday(toHour));
        // As the clerk does: the save button's access key, from a field.
        QWidget* last = child<UsrCombo>(w, "cboMode")->combo();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        last->setFocus();
        QTRY_VERIFY(last->hasFocus());
        QTest::keyClick(last, Qt::Key_S, Qt::AltModifier);
        // The access key presses the button as a short animation: wait for its click.
        QTRY_VERIFY(!DialogSeam::shownTexts().isEmpty());
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerBookingScreens();
        setLoginUserName(QStringLiteral("admin"));
    }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        DialogSeam::clear();
    }
    void cleanup() { m_shop.reset(); }

    void editorBooksAndTellsWhatHoldsTheCar() {
        BookingEditor first;
        first.show();
        QCOMPARE(first.windowTitle(), QStringLiteral("预订登记"));
        QCOMPARE(child<UsrCombo>(first, "cboCar")->entries(),
                 (QStringList{RentalFixture::kPlate, RentalFixture::kOtherPlate}));
        typeAndSave(first, RentalFixture::kPlate, 0, 48);
        QCOMPARE(bookingCount(*m_shop->db), 1);
        const qint64 id =
            m_shop->db->scalar(QStringLiteral("select {ID} from {预订信息}")).toLongLong();
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{QStringLiteral("预订已登记,预订号 %1。").arg(id)});
        QCOMPARE(first.result(), int(QDialog::Accepted));
        Booking stored;
        QVERIFY(BookingService(m_shop->db->db()).load(id, &stored));
        QCOMPARE(stored.customer, m_shop->customer);
        QCOMPARE(stored.start, hoursAfterFriday(0));
        QCOMPARE(stored.end, hoursAfterFriday(48));
        QCOMPARE(stored.createdBy, QStringLiteral("admin"));

        // The same car the next day: refused with the booking that holds it; the window stays.
        DialogSeam::clear();
        BookingEditor second;
        second.show();
        typeAndSave(second, RentalFixture::kPlate, 24, 72);
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{BookingService::kBookingConflictMessage.arg(
                     QString::number(id), RentalFixture::kPlate, QStringLiteral("2024-06-07 10:00"),
                     QStringLiteral("2024-06-09 10:00"))});
        QVERIFY(second.isVisible());
        QCOMPARE(bookingCount(*m_shop->db), 1);

        // Nothing chosen: the required-field message, nothing stored.
        DialogSeam::clear();
        BookingEditor empty;
        empty.show();
        child<QPushButton>(empty, "cmdSave")->click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("必填项,不允许为空!")});
        QCOMPARE(bookingCount(*m_shop->db), 1);
    }

    void listShowsOpenBookingsAndCancelsOne() {
        BookingService service(m_shop->db->db());
        Booking b;
        b.plate = RentalFixture::kPlate;
        b.customer = m_shop->customer;
        b.mode = schema::kModeDaily;
        qint64 later = -1, sooner = -1, cancelled = -1;
        b.start = hoursAfterFriday(72);
        b.end = hoursAfterFriday(96);
        QVERIFY(service.book(b, &later));
        b.start = hoursAfterFriday(0);
        b.end = hoursAfterFriday(24);
        QVERIFY(service.book(b, &sooner));
        b.plate = RentalFixture::kOtherPlate;
        QVERIFY(service.book(b, &cancelled));
        QVERIFY(service.cancel(cancelled));

        auto s = openList(screens::kBookingList);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("预订管理"));
        // Open ones only, the next first.
        QCOMPARE(columnTexts(*s, QStringLiteral("ID")),
                 (QStringList{QString::number(sooner), QString::number(later)}));

        bool sawEditor = false;
        testsupport::whenModalShown([&](QWidget* w) {
            sawEditor = w->objectName() == screens::kBookingEditor;
            QVERIFY(!child<QPushButton>(*w, "cmdSave")->isEnabled());
            QVERIFY(!child<UsrCombo>(*w, "cboCar")->isEnabled());
            QCOMPARE(child<UsrCombo>(*w, "cboCar")->text(), RentalFixture::kPlate);
            QVERIFY2(child<QLabel>(*w, "lblState")->text().contains(schema::kBookingOpen),
                     qPrintable(child<QLabel>(*w, "lblState")->text()));
            DialogSeam::queueAnswer(msgstyle::kYes);
            child<QPushButton>(*w, "cmdCancelBooking")->click();
        });
        doubleClickCell(s->grid(), 0, 1);
        QVERIFY(sawEditor);
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("是否取消该预订?")});
        QVERIFY(waitLoaded(*s));
        QCOMPARE(columnTexts(*s, QStringLiteral("ID")), QStringList{QString::number(later)});
        QVERIFY(service.load(sooner, &b));
        QCOMPARE(b.state, schema::kBookingCancelled);
    }
};

QTEST_MAIN(TestBookingScreens)
#include "TestBookingScreens.moc"
