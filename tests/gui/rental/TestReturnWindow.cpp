#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/browse/UsrCombo.h"
#include "gui/rental/ReturnWindow.h"
#include "gui/rental/WindowDriver.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "rental/RentalFixture.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

using namespace rentaltest;

class TestReturnWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    // The return window on contract `id`, as the list of open contracts opens it.
    static void openOn(ReturnWindow& w, qint64 id) {
        setRecordCondition(&w, id);
        w.show();
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        DialogSeam::clear();
    }
    void cleanup() { m_shop.reset(); }

    void controlsOfAnOpenContract() {
        const qint64 id = m_shop->rentOut();
        ReturnWindow w;
        QCOMPARE(w.objectName(), QStringLiteral("frm还车"));
        QCOMPARE(w.windowTitle(), QStringLiteral("还车"));
        setRecordCondition(&w, id);
        w.show();
        for (const char* name : {"Text2", "Text4", "Text5", "Text8", "Text9", "Text10"})
            QVERIFY2(!edit(w, name)->isEnabled(), name);
        for (const char* name : {"Text12", "Text13", "Text14", "Text15", "Text16", "Text17"})
            QVERIFY2(edit(w, name)->isEnabled(), name);
        auto* plate = child<UsrCombo>(w, "Text3");
        QVERIFY(!plate->isEnabled());
        // The combo's query asks for no order; a server returns the rows in an order of its own.
        QStringList plates = plate->entries();
        plates.sort();
        QCOMPARE(plates, QStringList({RentalFixture::kPlate, RentalFixture::kOtherPlate}));
        QCOMPARE(child<QPushButton>(w, "cmdSave")->text(), QStringLiteral("确定还车(&S)"));
        QCOMPARE(child<QPushButton>(w, "Command1")->text(), QStringLiteral("合计费用"));
        QCOMPARE(child<QPushButton>(w, "cmdClose")->text(), QStringLiteral("关闭(&C)"));
        QCOMPARE(child<QLabel>(w, "lblNote")->text(), QStringLiteral("(*)为必填项"));
        QVERIFY(child<QPlainTextEdit>(w, "Text1"));

        QCOMPARE(edit(w, "Text2")->text(), QStringLiteral("2024060710000067"));
        QCOMPARE(plate->text(), RentalFixture::kPlate);
        QCOMPARE(edit(w, "Text4")->text(), m_shop->customer);
        QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("720"));
        QCOMPARE(edit(w, "Text10")->text(), QStringLiteral("2720"));
        QCOMPARE(picker(w, "Text6")->dateTime(), RentalFixture::friday());
        QVERIFY(qAbs(picker(w, "Text11")->dateTime().secsTo(QDateTime::currentDateTime())) < 3600);
        QCOMPARE(controls::focused(&w), QStringLiteral("Text12"));
    }

    void withoutAContractNothingCanBeConfirmed() {
        ReturnWindow w;
        w.show();
        QVERIFY(!child<QPushButton>(w, "cmdSave")->isEnabled());
    }

    // Boxes left empty count as 0: the charge is the rent alone and the car deposit comes back.
    void emptyAmountBoxesCountAsZero() {
        const qint64 id = m_shop->rentOut();
        ReturnWindow w;
        openOn(w, id);
        for (const char* name : {"Text12", "Text13", "Text14", "Text15", "Text16"})
            edit(w, name)->clear();
        picker(w, "Text11")->setDateTime(RentalFixture::monday());
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        QVERIFY(w.isChkValuse());
        QCOMPARE(edit(w, "Text18")->text(), QStringLiteral("720"));
        QVERIFY(child<QPlainTextEdit>(w, "Text1")
                    ->toPlainText()
                    .endsWith(QStringLiteral(" 计算押金费用  应该: 找零 2000")));
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void refusedReturnsChangeNothing_data() {
        QTest::addColumn<QDateTime>("returned");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("return date before pick-up")
            << QDateTime(QDate(2024, 6, 6), QTime(12, 0)) << QString() << QString()
            << QStringLiteral("时间设置有误! 无法还车!");
        QTest::newRow("letters in a charge")
            << RentalFixture::monday() << QStringLiteral("Text13") << QStringLiteral("12a")
            << QStringLiteral("必须填写数字!");
        QTest::newRow("number characters but no number")
            << RentalFixture::monday() << QStringLiteral("Text12") << QStringLiteral("1.2.3")
            << QStringLiteral("必须填写数字!");
        QTest::newRow("negative overtime hours")
            << RentalFixture::monday() << QStringLiteral("Text15") << QStringLiteral("-3")
            << QStringLiteral("必须填写数字!");
        QTest::newRow("negative other charges")
            << RentalFixture::monday() << QStringLiteral("Text16") << QStringLiteral("-500")
            << QStringLiteral("必须填写数字!");
        QTest::newRow("fuel beyond the cent")
            << RentalFixture::monday() << QStringLiteral("Text12") << QStringLiteral("10.005")
            << QStringLiteral("必须填写数字!");
        QTest::newRow("repair beyond the cent")
            << RentalFixture::monday() << QStringLiteral("Text14") << QStringLiteral("0.001")
            << QStringLiteral("必须填写数字!");
    }
    void refusedReturnsChangeNothing() {
        QFETCH(QDateTime, returned);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const qint64 id = m_shop->rentOut();
        ReturnWindow w;
        openOn(w, id);
        picker(w, "Text11")->setDateTime(returned);
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        if (!box.isEmpty()) edit(w, box.toUtf8().constData())->setText(typed);
        click(w, "cmdSave");
        QCOMPARE(DialogSeam::shownTexts(), QStringList{message});
        if (!box.isEmpty()) QCOMPARE(controls::focused(&w), box);
        QVERIFY(w.isVisible());
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(),
                 QStringLiteral("出租"));
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), QStringLiteral("使用中"));

        // Closing the message box brings the window back; the clerk's entries stay.
        w.hide();
        w.show();
        QCOMPARE(picker(w, "Text11")->dateTime(), returned);
        if (!box.isEmpty()) QCOMPARE(edit(w, box.toUtf8().constData())->text(), typed);
    }

    // The deposit settled against is the one collected, not the car deposit plus the rent.
    void settledAgainstTheDepositCollected() {
        const qint64 id = m_shop->rentOut(RentalFixture::kPlate, 40000);
        ReturnWindow w;
        openOn(w, id);
        picker(w, "Text11")->setDateTime(QDateTime(QDate(2024, 6, 12), QTime(10, 0)));  // Wed
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("微信"));
        edit(w, "Text15")->setText(QStringLiteral("2"));
        click(w, "cmdSave");
        QVERIFY(!w.isVisible());
        // Five days (two at the weekend tariff) less 10 %, and two overtime hours.
        const double charge = 0.9 * (2 * 300 + 3 * 200) + 2 * 20;
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("实际租车费用")).toDouble(), charge);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("实收押金费用")).toDouble(), 40000.0);
        QVERIFY(child<QPlainTextEdit>(w, "Text1")
                    ->toPlainText()
                    .endsWith(QStringLiteral(" 计算押金费用  应该: 找零 38880")));
    }

    // The Friday-to-Monday rental (720, deposit 2720 collected) returned on the Monday: every
    // charge to the cent, the overtime (20 an hour) rounded once, the settlement exact.
    void moneyToTheCent_data() {
        QTest::addColumn<QString>("fuel");
        QTest::addColumn<QString>("fine");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<double>("storedFuel");
        QTest::addColumn<double>("actualCharge");
        QTest::addColumn<QString>("settlement");
        QTest::newRow("tenths add up exactly")
            << QStringLiteral("0.1") << QStringLiteral("0.2") << QStringLiteral("0") << 0.1 << 720.3
            << QStringLiteral(" 计算押金费用  应该: 找零 1999.7");
        QTest::newRow("overtime rounded once")
            << QString() << QString() << QStringLiteral("0.333") << 0.0 << 726.66
            << QStringLiteral(" 计算押金费用  应该: 找零 1993.34");
        QTest::newRow("trailing zeros are whole cents")
            << QStringLiteral("10.500") << QString() << QString() << 10.5 << 730.5
            << QStringLiteral(" 计算押金费用  应该: 找零 1989.5");
        QTest::newRow("even to the cent")
            << QStringLiteral("1999.9") << QStringLiteral("0.1") << QString() << 1999.9 << 2720.0
            << QStringLiteral(" 计算押金费用  和实际租金相等! ");
    }
    void moneyToTheCent() {
        QFETCH(QString, fuel);
        QFETCH(QString, fine);
        QFETCH(QString, hours);
        QFETCH(double, storedFuel);
        QFETCH(double, actualCharge);
        QFETCH(QString, settlement);
        const qint64 id = m_shop->rentOut();
        ReturnWindow w;
        openOn(w, id);
        picker(w, "Text11")->setDateTime(RentalFixture::monday());
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        edit(w, "Text12")->setText(fuel);
        edit(w, "Text13")->setText(fine);
        edit(w, "Text15")->setText(hours);
        click(w, "cmdSave");
        QVERIFY2(DialogSeam::shownTexts().isEmpty(),
                 qPrintable(DialogSeam::shownTexts().join(';')));
        QVERIFY(child<QPlainTextEdit>(w, "Text1")->toPlainText().endsWith(settlement));
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("实际租车费用")).toDouble(),
                 actualCharge);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("加油费")).toDouble(), storedFuel);
    }

    // An hourly price the shop's older data holds beyond the cent: 4 × 12.345 is 49.38, rounded
    // once, not 4 × 12.35 = 49.40.
    void overtimePriceStoredBeyondTheCent() {
        QVERIFY(m_shop->db->exec(
            QStringLiteral("update {车辆信息} set {超时费用} = ? where {车牌号码} = ?"),
            {12.345, RentalFixture::kPlate}));
        const qint64 id = m_shop->rentOut();
        ReturnWindow w;
        openOn(w, id);
        picker(w, "Text11")->setDateTime(RentalFixture::monday());
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        edit(w, "Text15")->setText(QStringLiteral("4"));
        click(w, "cmdSave");
        QVERIFY2(DialogSeam::shownTexts().isEmpty(),
                 qPrintable(DialogSeam::shownTexts().join(';')));
        QVERIFY(child<QPlainTextEdit>(w, "Text1")
                    ->toPlainText()
                    .contains(QStringLiteral(" 超时费用每小时为 12.345 合计 :49.38")));
        QCOMPARE(edit(w, "Text18")->text(), QStringLiteral("769.38"));
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("实际租车费用")).toDouble(), 769.38);
    }

    // "确定还车(&S)" by its access key runs the same checks as a click: a car text that is no
    // entry of the list is refused, a valid return goes through.
    void accessKeyConfirms() {
        const qint64 id = m_shop->rentOut();
        ReturnWindow w;
        openOn(w, id);
        picker(w, "Text11")->setDateTime(RentalFixture::monday());
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        lookup(w, "Text3")->setText(QStringLiteral("京A"));
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("必须选中数据,不可以写入!")});
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(),
                 QStringLiteral("出租"));

        DialogSeam::clear();
        lookup(w, "Text3")->setText(RentalFixture::kPlate);
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(),
                 QStringLiteral("归还"));
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), QStringLiteral("正常"));
    }

    // A pick-up the clerk corrects here is stored; one another desk changed after the window
    // opened is kept, and the return refused when the charge shown no longer holds.
    void pickUpChangedAfterTheWindowOpened_data() {
        QTest::addColumn<QDateTime>("ours");    // typed into Text6, invalid: left as loaded
        QTest::addColumn<QDateTime>("theirs");  // another desk's, invalid: none
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("status");
        const QDateTime twoHoursEarlier = RentalFixture::friday().addSecs(-2 * 3600);
        QTest::newRow("corrected here")
            << twoHoursEarlier << QDateTime() << QStringList() << QStringLiteral("归还");
        QTest::newRow("a day more at another desk")
            << QDateTime() << RentalFixture::friday().addDays(-1)
            << QStringList{RentalService::kChangedMessage} << QStringLiteral("出租");
    }
    void pickUpChangedAfterTheWindowOpened() {
        QFETCH(QDateTime, ours);
        QFETCH(QDateTime, theirs);
        QFETCH(QStringList, shown);
        QFETCH(QString, status);
        const qint64 id = m_shop->rentOut();
        ReturnWindow w;
        openOn(w, id);
        picker(w, "Text11")->setDateTime(RentalFixture::monday());
        if (ours.isValid()) picker(w, "Text6")->setDateTime(ours);
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        if (theirs.isValid()) {
            std::unique_ptr<Database> otherDesk = m_shop->db->openSecondConnection();
            QVERIFY(otherDesk->ExeSql(
                QStringLiteral("update {汽车租赁信息} set {租车时间} = ? where {ID} = ?"),
                {theirs, id}));
        }
        click(w, "cmdSave");
        QCOMPARE(DialogSeam::shownTexts(), shown);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(), status);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("租车时间")).toDateTime(),
                 ours.isValid() ? ours : theirs);
    }

    void returnedMeanwhileAtAnotherDesk() {
        const qint64 id = m_shop->rentOut();
        ReturnWindow w;
        openOn(w, id);
        picker(w, "Text11")->setDateTime(RentalFixture::monday());
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        std::unique_ptr<Database> otherDesk = m_shop->db->openSecondConnection();
        ReturnRecord theirs;
        theirs.paymentMethod = QStringLiteral("现金");
        theirs.pickUp = RentalFixture::friday();
        theirs.plannedReturn = theirs.actualReturn = RentalFixture::monday();
        theirs.actualCharge = testsupport::yuan(720);
        QCOMPARE(RentalService(*otherDesk).returnCar(testsupport::kManager, id, theirs).outcome,
                 RentalService::Outcome::Done);

        edit(w, "Text12")->setText(QStringLiteral("50"));
        click(w, "cmdSave");
        QCOMPARE(DialogSeam::shownTexts(), QStringList{RentalService::kAlreadyReturnedMessage});
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("实际租车费用")).toDouble(), 720.0);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("加油费")).toDouble(), 0.0);
    }
};

QTEST_MAIN(TestReturnWindow)
#include "TestReturnWindow.moc"
