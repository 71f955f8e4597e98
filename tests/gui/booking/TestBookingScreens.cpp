#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "booking/BookingService.h"
#include "gui/booking/BookingEditor.h"
#include "gui/booking/BookingScreens.h"
#include "gui/browse/ListScreenFixture.h"
#include "gui/browse/UsrCombo.h"
#include "gui/rental/RentalEditWindow.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "rental/RentalFixture.h"
#include "shell/Session.h"
#include "support/TestSupport.h"

using namespace listtest;

namespace {

QDateTime hoursAfterFriday(int hours) {
    return RentalFixture::friday().addSecs(qint64(hours) * 3600);
}

int bookingCount(TestDatabase& db) {
    return db.scalar(QStringLiteral("select count(*) from {预订信息}")).toInt();
}

QString bookingState(TestDatabase& db, qint64 id) {
    return db.scalar(QStringLiteral("select {预订状态} from {预订信息} where {ID} = ?"), {id})
        .toString();
}

// The rental editor's last touches before the car goes out, then its "添加(&A)" by keyboard;
// waits for the click the access key gives.
void confirmAndAdd(QWidget* rental) {
    child<QComboBox>(*rental, "Text8")->setCurrentText(QStringLiteral("是"));
    child<QComboBox>(*rental, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
    auto* deposit = child<QLineEdit>(*rental, "Text1");
    deposit->setText(QStringLiteral("3000"));  // above the cover: no message about it
    rental->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rental));
    deposit->setFocus();
    QTRY_VERIFY(deposit->hasFocus());
    const qsizetype before = DialogSeam::shownTexts().size();
    QTest::keyClick(deposit, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(DialogSeam::shownTexts().size() > before);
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
        setLoginActor(Actor{QStringLiteral("admin"), Role::Manager});
    }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        DialogSeam::clear();
    }
    void cleanup() { m_shop.reset(); }

    void editorBooksAndTellsWhatHoldsTheCar() {
        BookingEditor first(nullptr, &RentalFixture::weekBefore);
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
        BookingEditor second(nullptr, &RentalFixture::weekBefore);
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

    // The clerk books a period that has begun: the save is refused with the start it names.
    void editorRefusesAPastStart() {
        BookingEditor late(nullptr, [] { return hoursAfterFriday(24); });
        late.show();
        typeAndSave(late, RentalFixture::kPlate, 0, 48);
        QCOMPARE(
            DialogSeam::shownTexts(),
            QStringList{BookingService::kPastStartMessage.arg(QStringLiteral("2024-06-07 10:00"))});
        QVERIFY(late.isVisible());
        QCOMPARE(bookingCount(*m_shop->db), 0);
    }

    void listShowsOpenBookingsAndCancelsOne() {
        BookingService service(m_shop->db->db(), &RentalFixture::weekBefore);
        Booking b;
        b.plate = RentalFixture::kPlate;
        b.customer = m_shop->customer;
        b.mode = schema::kModeDaily;
        qint64 later = -1, sooner = -1, cancelled = -1;
        b.start = hoursAfterFriday(72);
        b.end = hoursAfterFriday(96);
        QVERIFY(service.book(testsupport::kManager, b, &later));
        b.start = hoursAfterFriday(0);
        b.end = hoursAfterFriday(24);
        QVERIFY(service.book(testsupport::kManager, b, &sooner));
        b.plate = RentalFixture::kOtherPlate;
        QVERIFY(service.book(testsupport::kManager, b, &cancelled));
        QVERIFY(service.cancel(testsupport::kManager, cancelled));

        auto s = openList(screens::kBookingList);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("预订管理"));
        // The period under the names the editor gives it.
        BookingEditor editor;
        QStringList editorNames;
        for (const char* input : {"dtStart", "dtEnd"}) {
            for (const QLabel* label : editor.findChildren<QLabel*>()) {
                if (label->buddy() == child<QDateTimeEdit>(editor, input))
                    editorNames << label->text().remove(QStringLiteral("(*)"));
            }
        }
        QCOMPARE(editorNames,
                 (QStringList{QStringLiteral("开始时间"), QStringLiteral("结束时间")}));
        QCOMPARE(headers(*s).mid(4, 2), editorNames);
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
        // Enter keeps the booking.
        QCOMPARE(DialogSeam::shown().first().style, msgstyle::kQuestion | msgstyle::kDefaultNo);
        QVERIFY(waitLoaded(*s));
        QCOMPARE(columnTexts(*s, QStringLiteral("ID")), QStringList{QString::number(later)});
        QVERIFY(service.load(sooner, &b));
        QCOMPARE(b.state, schema::kBookingCancelled);
    }

    void bookingBecomesAContract() {
        Booking b;
        b.plate = RentalFixture::kPlate;
        b.customer = m_shop->customer;
        b.mode = schema::kModeDaily;
        b.start = RentalFixture::friday();
        b.end = RentalFixture::monday();
        qint64 id = -1;
        QVERIFY(BookingService(m_shop->db->db(), &RentalFixture::weekBefore)
                    .book(testsupport::kManager, b, &id));

        BookingEditor editor;
        setRecordCondition(&editor, id);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QCOMPARE(child<QPushButton>(editor, "cmdToRental")->text(), QStringLiteral("转为租车(&R)"));
        QVERIFY(child<QPushButton>(editor, "cmdToRental")->isEnabled());

        bool sawRental = false;
        testsupport::whenModalShown([&](QWidget* rental) {
            sawRental = rental->objectName() == screens::kRentalEditor;
            auto finish = qScopeGuard([rental] {
                if (rental->isVisible()) static_cast<QDialog*>(rental)->reject();
            });
            QVERIFY(sawRental);
            QCOMPARE(child<UsrCombo>(*rental, "Text3")->text(), RentalFixture::kPlate);
            QCOMPARE(child<UsrCombo>(*rental, "Text4")->text(), m_shop->customer);
            QCOMPARE(child<UsrCombo>(*rental, "Text5")->text(), schema::kModeDaily);
            QCOMPARE(child<QDateTimeEdit>(*rental, "Text6")->dateTime(), RentalFixture::friday());
            QCOMPARE(child<QDateTimeEdit>(*rental, "Text7")->dateTime(), RentalFixture::monday());
            QCOMPARE(child<QLabel>(*rental, "lblBooked")->text(),
                     BookingService::kHeldAtPickUpMessage.arg(QString::number(id),
                                                              QStringLiteral("2024-06-07 10:00"),
                                                              QStringLiteral("2024-06-10 10:00")));
            DialogSeam::queueAnswer(msgstyle::kNo);  // no further contract
            confirmAndAdd(rental);
            QTRY_VERIFY(!rental->isVisible());
        });
        editor.activateWindow();
        QTest::keyClick(&editor, Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(!editor.isVisible());
        QVERIFY(sawRental);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // Asked nothing about the booking it fulfils.
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{QStringLiteral("新增记录成功,是否继续新增?")});
        QCOMPARE(m_shop->contractCount(), 1);
        const qint64 contract =
            m_shop->db->scalar(QStringLiteral("select {ID} from {汽车租赁信息}")).toLongLong();
        QCOMPARE(m_shop->contractValue(contract, QStringLiteral("客户ID")).toString(),
                 m_shop->customer);
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), schema::kCarInUse);
        QCOMPARE(bookingState(*m_shop->db, id), schema::kBookingDone);
    }

    // The customer's own booking from Saturday, and a rental typed from Friday to Monday.
    void rentalOverOwnBookingAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("no: nothing stored") << int(msgstyle::kNo);
        QTest::newRow("yes: the booking is fulfilled") << int(msgstyle::kYes);
    }
    void rentalOverOwnBookingAsks() {
        QFETCH(int, answer);
        Booking b;
        b.plate = RentalFixture::kPlate;
        b.customer = m_shop->customer;
        b.mode = schema::kModeDaily;
        b.start = hoursAfterFriday(24);
        b.end = hoursAfterFriday(48);
        qint64 id = -1;
        QVERIFY(BookingService(m_shop->db->db(), &RentalFixture::weekBefore)
                    .book(testsupport::kManager, b, &id));

        RentalEditWindow w;
        w.show();
        child<QDateTimeEdit>(w, "Text6")->setDateTime(RentalFixture::friday());
        child<QDateTimeEdit>(w, "Text7")->setDateTime(RentalFixture::monday());
        child<UsrCombo>(w, "Text3")->setText(RentalFixture::kPlate);
        // Said as soon as the car is chosen.
        QCOMPARE(child<QLabel>(w, "lblBooked")->text(),
                 BookingService::kFreeUntilMessage.arg(QStringLiteral("2024-06-08 10:00")));
        child<UsrCombo>(w, "Text4")->setText(m_shop->customer);
        child<UsrCombo>(w, "Text5")->setText(schema::kModeDaily);
        DialogSeam::queueAnswer(answer);
        DialogSeam::queueAnswer(msgstyle::kNo);  // no further contract
        confirmAndAdd(&w);

        const QString question = RentalService::kOwnBookingQuestion.arg(
            QString::number(id), RentalFixture::kPlate, QStringLiteral("2024-06-08 10:00"),
            QStringLiteral("2024-06-09 10:00"));
        if (answer == msgstyle::kNo) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{question});
            QVERIFY(w.isVisible());
            QCOMPARE(m_shop->contractCount(), 0);
            QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), schema::kCarAvailable);
            QCOMPARE(bookingState(*m_shop->db, id), schema::kBookingOpen);
        } else {
            QTRY_VERIFY(!w.isVisible());
            QCOMPARE(DialogSeam::shownTexts(),
                     (QStringList{question, QStringLiteral("新增记录成功,是否继续新增?")}));
            QCOMPARE(m_shop->contractCount(), 1);
            QCOMPARE(bookingState(*m_shop->db, id), schema::kBookingDone);
        }
    }
};

QTEST_MAIN(TestBookingScreens)
#include "TestBookingScreens.moc"
