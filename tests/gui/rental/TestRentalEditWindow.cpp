#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/browse/UsrCombo.h"
#include "gui/print/PaperPreview.h"
#include "gui/rental/RentalEditWindow.h"
#include "gui/rental/WindowDriver.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "rental/RentalFixture.h"
#include "shell/Session.h"
#include "support/TestDatabase.h"
#include "util/Messages.h"

using namespace rentaltest;

namespace {

const QString kDepositRaised =
    QStringLiteral("租车实收押金费用 少于汽车租金+汽车担保押金 默认为 他们的合计费用");

}  // namespace

class TestRentalEditWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    // A daily rental of `plate` for the customer, typed in an editor already shown.
    void fill(RentalEditWindow& w, const QString& plate, const QDateTime& start,
              const QDateTime& end, const QString& deposit) {
        lookup(w, "Text3")->setText(plate);
        lookup(w, "Text4")->setText(m_shop->customer);
        lookup(w, "Text5")->setText(QStringLiteral("日租"));
        picker(w, "Text6")->setDateTime(start);
        picker(w, "Text7")->setDateTime(end);
        child<QComboBox>(w, "Text8")->setCurrentText(QStringLiteral("是"));
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        edit(w, "Text1")->setText(deposit);
    }
    double storedContractValue(const char* column) {
        return m_shop->db
            ->scalar(
                QStringLiteral("select {%1} from {汽车租赁信息}").arg(QString::fromUtf8(column)))
            .toDouble();
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        DialogSeam::clear();
    }
    void cleanup() { m_shop.reset(); }

    void controlsInAddMode() {
        RentalEditWindow w;
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("frm租车Edit"));
        QCOMPARE(w.windowTitle(), QStringLiteral("汽车租赁信息编辑"));
        QVERIFY(!edit(w, "Text2")->isEnabled());
        QVERIFY(edit(w, "Text2")->text().size() >= 16);
        QVERIFY(!child<QPushButton>(w, "cmdSave")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "cmdDelData")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdAddNew")->isEnabled());
        const std::pair<const char*, const char*> buttons[] = {{"Command1", "合计费用"},
                                                               {"cmdSave", "保存(&S)"},
                                                               {"cmdAddNew", "添加(&A)"},
                                                               {"cmdDelData", "删除(&D)"},
                                                               {"cmdClose", "关闭(&C)"}};
        for (const auto& [name, caption] : buttons)
            QCOMPARE(child<QPushButton>(w, name)->text(), QString::fromUtf8(caption));
        QCOMPARE(child<QLabel>(w, "lblNote")->text(), QStringLiteral("(*)为必填项"));
        QVERIFY(child<QLabel>(w, "Label1") && child<QLabel>(w, "Label10"));
        // Modes, names and notes from the database show as typed, never as markup.
        for (const char* name : {"Label1", "Label10", "lblBooked"})
            QCOMPARE(child<QLabel>(w, name)->textFormat(), Qt::PlainText);
        QVERIFY(picker(w, "Text6") && picker(w, "Text7") && edit(w, "Text9"));
        // Nobody has checked the documents yet: the clerk must choose.
        QCOMPARE(child<QComboBox>(w, "Text8")->currentText(), QString());
        QCOMPARE(child<QComboBox>(w, "Text8")->count(), 3);
        QCOMPARE(controls::focused(&w), QStringLiteral("Text3"));

        // A car that is out is not offered.
        m_shop->db->exec(
            QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?"),
            {QStringLiteral("使用中"), RentalFixture::kOtherPlate});
        QVERIFY(lookup(w, "Text3")->DataShow());
        QCOMPARE(lookup(w, "Text3")->entries(), QStringList{RentalFixture::kPlate});
        QCOMPARE(lookup(w, "Text4")->entries(), QStringList{m_shop->customer});
        QCOMPARE(
            lookup(w, "Text5")->entries(),
            QStringList({QStringLiteral("日租"), QStringLiteral("周租"), QStringLiteral("月租")}));
    }

    // The collected deposit against a cover amount of 680 (car deposit 500, one Monday at 200
    // less 10 %).
    void depositRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("raised");
        QTest::newRow("empty") << QString() << 680.0 << true;
        QTest::newRow("zero") << QStringLiteral("0") << 680.0 << true;
        QTest::newRow("not a number") << QStringLiteral("abc") << 680.0 << true;
        QTest::newRow("just below") << QStringLiteral("679.9") << 680.0 << true;
        QTest::newRow("exactly the cover") << QStringLiteral("680") << 680.0 << false;
        QTest::newRow("with a fraction") << QStringLiteral("1500.5") << 1500.5 << false;
        QTest::newRow("far above") << QStringLiteral("40000") << 40000.0 << false;
    }
    void depositRule() {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(bool, raised);
        RentalEditWindow w;
        w.show();
        fill(w, RentalFixture::kOtherPlate, QDateTime(QDate(2024, 6, 3), QTime(8, 0)),
             QDateTime(QDate(2024, 6, 3), QTime(20, 0)), typed);
        click(w, "cmdAddNew");
        QCOMPARE(DialogSeam::shownTexts().contains(kDepositRaised), raised);
        QCOMPARE(m_shop->contractCount(), 1);
        QCOMPARE(m_shop->db->scalar(QStringLiteral("select {实收押金费用} from {汽车租赁信息}"))
                     .toDouble(),
                 stored);
        QCOMPARE(
            m_shop->db->scalar(QStringLiteral("select {租车费用} from {汽车租赁信息}")).toDouble(),
            180.0);
    }

    void continueAddingStartsAFreshContract() {
        RentalEditWindow w;
        w.show();
        fill(w, RentalFixture::kPlate, RentalFixture::friday(), RentalFixture::monday(),
             QStringLiteral("3000"));
        DialogSeam::queueAnswer(msgstyle::kYes);
        click(w, "cmdAddNew");
        QVERIFY(DialogSeam::shownTexts().contains(QStringLiteral("新增记录成功,是否继续新增?")));
        QVERIFY(w.isVisible());
        QVERIFY(lookup(w, "Text3")->text().isEmpty());
        QVERIFY(lookup(w, "Text4")->text().isEmpty());
        QVERIFY(edit(w, "Text1")->text().isEmpty());
        QVERIFY(edit(w, "Text9")->text().isEmpty());
        QVERIFY(edit(w, "Text2")->text().size() >= 16);
        QVERIFY(qAbs(picker(w, "Text6")->dateTime().secsTo(QDateTime::currentDateTime())) < 3600);
        QCOMPARE(lookup(w, "Text3")->entries(), QStringList{RentalFixture::kOtherPlate});
        QCOMPARE(child<QComboBox>(w, "Text8")->currentText(), QString());
        QVERIFY(child<QLabel>(w, "Label1")->text().isEmpty());
        QVERIFY(child<QLabel>(w, "Label10")->text().isEmpty());
        QCOMPARE(controls::focused(&w), QStringLiteral("Text3"));

        // Unchosen documents are refused, not recorded as complete.
        fill(w, RentalFixture::kOtherPlate, RentalFixture::friday(), RentalFixture::monday(),
             QStringLiteral("3000"));
        child<QComboBox>(w, "Text8")->setCurrentIndex(0);
        DialogSeam::clear();
        click(w, "cmdAddNew");
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("必填项,不允许为空!")});
        QCOMPARE(controls::focused(&w), QStringLiteral("Text8"));
        QCOMPARE(m_shop->contractCount(), 1);

        // The next contract goes through without touching the contract number.
        DialogSeam::clear();
        fill(w, RentalFixture::kOtherPlate, RentalFixture::friday(), RentalFixture::monday(),
             QStringLiteral("3000"));
        click(w, "cmdAddNew");
        QCOMPARE(m_shop->contractCount(), 2);
        QVERIFY(!w.isVisible());  // answered No this time
        QCOMPARE(m_shop->carStatus(RentalFixture::kOtherPlate), QStringLiteral("使用中"));
    }

    // A second driver picked through the keyboard is stored with the contract; a car whose
    // service is due (6000 km against a 5000 km interval, never serviced) goes out only when the
    // clerk says so. The editor tells that empty dates are not checked.
    void secondDriverAndServiceDue_data() {
        QTest::addColumn<bool>("serviceDue");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stored");
        QTest::newRow("service not due") << false << int(msgstyle::kNo) << true;
        QTest::newRow("due, rented anyway") << true << int(msgstyle::kYes) << true;
        QTest::newRow("due, not rented") << true << int(msgstyle::kNo) << false;
    }
    void secondDriverAndServiceDue() {
        QFETCH(bool, serviceDue);
        QFETCH(int, answer);
        QFETCH(bool, stored);
        m_shop->db->addCustomer(QStringLiteral("李四"), QStringLiteral("110101198502021234"),
                                QStringLiteral("金卡"));
        const QString second =
            m_shop->db->customerText(QStringLiteral("李四"), QStringLiteral("110101198502021234"));
        QVERIFY(m_shop->db->exec(QStringLiteral("update {车辆信息} set {保养间隔公里} = 5000")));
        QVERIFY(m_shop->db->exec(
            QStringLiteral("insert into {汽车租赁信息} ({合同编号}, {车牌ID}, {合同状态}, "
                           "{出车里程}, {还车里程}) values (?, ?, ?, ?, ?)"),
            {QStringLiteral("old"), RentalFixture::kPlate, QStringLiteral("归还"), 1000,
             serviceDue ? 6000 : 4999}));
        RentalEditWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(child<QLabel>(w, "lblPapersHint")->text().contains(QStringLiteral("未填写")));
        fill(w, RentalFixture::kPlate, RentalFixture::friday(), RentalFixture::monday(),
             QStringLiteral("3000"));
        child<UsrCombo>(w, "txtSecondDriver")->setFocus();
        controls::commitText(second);  // as the input method hands the name over
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (serviceDue) DialogSeam::queueAnswer(answer);
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_A));
        QCOMPARE(
            DialogSeam::shownTexts().contains(QStringLiteral("该车已到保养里程/日期,仍要出租吗?")),
            serviceDue);
        QCOMPARE(m_shop->contractCount(), stored ? 2 : 1);
        if (stored) {
            QCOMPARE(m_shop->db
                         ->scalar(QStringLiteral("select {第二驾驶人ID} from {汽车租赁信息} "
                                                 "where {合同状态} = ?"),
                                  {QStringLiteral("出租")})
                         .toString(),
                     second);
        }
    }

    void carRentedByAnotherDeskBetweenPickAndSave() {
        RentalEditWindow w;
        w.show();
        fill(w, RentalFixture::kPlate, RentalFixture::friday(), RentalFixture::monday(),
             QStringLiteral("3000"));
        std::unique_ptr<Database> otherDesk = m_shop->db->openSecondConnection();
        const qint64 theirs = m_shop->rentOut(RentalFixture::kPlate, 2720, otherDesk.get());
        QVERIFY(theirs > 0);

        click(w, "cmdAddNew");
        QCOMPARE(DialogSeam::shownTexts().last(), RentalService::kCarTakenMessage);
        QCOMPARE(m_shop->contractCount(), 1);
        QCOMPARE(m_shop->contractValue(theirs, QStringLiteral("实收押金费用")).toDouble(), 2720.0);
        QVERIFY(w.isVisible());
        QCOMPARE(lookup(w, "Text3")->entries(), QStringList{RentalFixture::kOtherPlate});
    }

    void refusedInputsStoreNothing_data() {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("return before pick-up")
            << QString() << QDateTime(QDate(2024, 6, 6), QTime(23, 0))
            << QStringLiteral("时间设置有误! 无法还车!");
        QTest::newRow("customer not listed")
            << QStringLiteral("李四 999") << RentalFixture::monday()
            << QStringLiteral("必须选中数据,不可以写入!");
    }
    void refusedInputsStoreNothing() {
        QFETCH(QString, customer);
        QFETCH(QDateTime, end);
        QFETCH(QString, message);
        RentalEditWindow w;
        w.show();
        fill(w, RentalFixture::kPlate, RentalFixture::friday(), end, QStringLiteral("3000"));
        if (!customer.isEmpty()) lookup(w, "Text4")->setText(customer);
        click(w, "cmdAddNew");
        QCOMPARE(DialogSeam::shownTexts(), QStringList{message});
        QCOMPARE(m_shop->contractCount(), 0);
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), QStringLiteral("正常"));
        QVERIFY(w.isVisible());
    }

    void priceShownAndEntriesKeptWhenShownAgain() {
        RentalEditWindow w;
        w.show();
        const QString number = edit(w, "Text2")->text();
        fill(w, RentalFixture::kPlate, RentalFixture::friday(), RentalFixture::monday(),
             QStringLiteral("100"));
        click(w, "Command1");
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kDepositRaised});
        QCOMPARE(child<QLabel>(w, "Label1")->text(),
                 QStringLiteral("日租 周末数 2 非周末数 1 会员类型 : 金卡  打折率 0.9  原金额 800 "
                                "折扣后 720"));
        QCOMPARE(child<QLabel>(w, "Label10")->text(), QStringLiteral("该车 押金 :2000"));
        QCOMPARE(edit(w, "Text9")->text(), QStringLiteral("720"));
        QCOMPARE(edit(w, "Text1")->text(), QStringLiteral("2720"));

        // The window coming back to the front after a message box reloads nothing.
        w.hide();
        w.show();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&w, &activate);
        QCOMPARE(edit(w, "Text2")->text(), number);
        QCOMPARE(lookup(w, "Text3")->text(), RentalFixture::kPlate);
        QCOMPARE(edit(w, "Text1")->text(), QStringLiteral("2720"));
        QCOMPARE(picker(w, "Text6")->dateTime(), RentalFixture::friday());
        QCOMPARE(m_shop->contractCount(), 0);
    }

    // A part entry in a lookup combo is refused by the button's access key too, which presses
    // the button with the focus still in the combo.
    void accessKeyChecksTheLookups_data() {
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("partEntry");
        QTest::addColumn<int>("key");
        QTest::newRow("mode, Alt+A")
            << false << QStringLiteral("Text5") << QStringLiteral("日") << int(Qt::Key_A);
        QTest::newRow("car, Alt+A")
            << false << QStringLiteral("Text3") << QStringLiteral("京A1000") << int(Qt::Key_A);
        QTest::newRow("customer, Alt+A")
            << false << QStringLiteral("Text4") << QStringLiteral("张三") << int(Qt::Key_A);
        QTest::newRow("mode, Alt+S in edit mode")
            << true << QStringLiteral("Text5") << QStringLiteral("日") << int(Qt::Key_S);
    }
    void accessKeyChecksTheLookups() {
        QFETCH(bool, editMode);
        QFETCH(QString, control);
        QFETCH(QString, partEntry);
        QFETCH(int, key);
        const qint64 id = editMode ? m_shop->rentOut(RentalFixture::kOtherPlate) : -1;
        RentalEditWindow w;
        if (editMode) setRecordCondition(&w, id);
        w.show();
        fill(w, editMode ? RentalFixture::kOtherPlate : RentalFixture::kPlate,
             RentalFixture::friday(), RentalFixture::monday(), QStringLiteral("3000"));
        UsrCombo* combo = child<UsrCombo>(w, control.toUtf8().constData());
        combo->setText(partEntry);
        combo->setFocus();
        QVERIFY(controls::pressAccessKey(&w, Qt::Key(key)));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("必须选中数据,不可以写入!")});
        QCOMPARE(controls::focused(&w), control);
        QCOMPARE(m_shop->contractCount(), editMode ? 1 : 0);
        if (editMode)
            QCOMPARE(m_shop->contractValue(id, QStringLiteral("租赁模式")).toString(),
                     QStringLiteral("日租"));
        QVERIFY(w.isVisible());
    }

    // Amounts to the cent from the typed text to the stored row: a car at 188.8 a day for four
    // weekdays (755.2) less 10 % is 679.68; with the car deposit 2000 the cover is 2679.68.
    void moneyToTheCent_data() {
        QTest::addColumn<double>("daily");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("raised");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("deposit");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("exactly the shown cover")
            << 188.8 << 0.9 << QStringLiteral("2679.68") << false << 679.68 << 2679.68
            << QStringLiteral("  打折率 0.9  原金额 755.2 折扣后 679.68");
        QTest::newRow("typed in full width")
            << 188.8 << 0.9 << QStringLiteral("２６７９．６８") << false << 679.68 << 2679.68
            << QStringLiteral("  打折率 0.9  原金额 755.2 折扣后 679.68");
        QTest::newRow("a cent below the cover")
            << 188.8 << 0.9 << QStringLiteral("2679.67") << true << 679.68 << 2679.68
            << QStringLiteral("  打折率 0.9  原金额 755.2 折扣后 679.68");
        // 0.85 * 1333.32 is 1133.322: stored and shown as 1133.32.
        QTest::newRow("discount rounded once")
            << 333.33 << 0.85 << QStringLiteral("9000") << false << 1133.32 << 9000.0
            << QStringLiteral("  打折率 0.85  原金额 1333.32 折扣后 1133.32");
        // A tariff the shop's older data holds beyond the cent: 4 × 188.885 = 755.54 and
        // 0.9 × 755.54 = 679.986, each rounded once (not 4 × 188.89 = 755.56 and 680.00).
        QTest::newRow("tariff stored beyond the cent")
            << 188.885 << 0.9 << QStringLiteral("2679.99") << false << 679.99 << 2679.99
            << QStringLiteral("  打折率 0.9  原金额 755.54 折扣后 679.99");
    }
    void moneyToTheCent() {
        QFETCH(double, daily);
        QFETCH(double, rate);
        QFETCH(QString, typed);
        QFETCH(bool, raised);
        QFETCH(double, fee);
        QFETCH(double, deposit);
        QFETCH(QString, explanation);
        const QString plate = QStringLiteral("京B20001");
        m_shop->db->addCar(plate, 2000, daily);
        m_shop->db->addMemberType(QStringLiteral("银卡"), rate);
        m_shop->db->addCustomer(QStringLiteral("李四"), QStringLiteral("220101199001011234"),
                                QStringLiteral("银卡"));
        RentalEditWindow w;
        w.show();
        // Monday to Friday: four weekdays.
        fill(w, plate, QDateTime(QDate(2024, 6, 3), QTime(9, 0)),
             QDateTime(QDate(2024, 6, 7), QTime(9, 0)), typed);
        lookup(w, "Text4")
            ->setText(m_shop->db->customerText(QStringLiteral("李四"),
                                               QStringLiteral("220101199001011234")));
        click(w, "cmdAddNew");
        QCOMPARE(DialogSeam::shownTexts().contains(kDepositRaised), raised);
        QVERIFY(child<QLabel>(w, "Label1")->text().endsWith(explanation));
        QCOMPARE(m_shop->contractCount(), 1);
        QCOMPARE(storedContractValue("租车费用"), fee);
        QCOMPARE(storedContractValue("实收押金费用"), deposit);
    }

    // Below zero or beyond whole cents: the box is refused, whichever button saves.
    void amountsRefused_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::newRow("fee below zero") << QStringLiteral("Text9") << QStringLiteral("-500");
        QTest::newRow("deposit below zero") << QStringLiteral("Text1") << QStringLiteral("-500");
        QTest::newRow("fee beyond the cent")
            << QStringLiteral("Text9") << QStringLiteral("720.005");
        QTest::newRow("deposit beyond the cent")
            << QStringLiteral("Text1") << QStringLiteral("3000.001");
    }
    void amountsRefused() {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        RentalEditWindow w;
        w.show();
        fill(w, RentalFixture::kPlate, RentalFixture::friday(), RentalFixture::monday(),
             QStringLiteral("3000"));
        edit(w, control.toUtf8().constData())->setText(typed);
        click(w, "cmdAddNew");
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("必须填写数字!")});
        QCOMPARE(controls::focused(&w), control);
        QCOMPARE(m_shop->contractCount(), 0);
    }

    // A clerk corrects an open contract but not a returned one, and deletes neither: those
    // buttons are disabled with the reason. A manager may do all of it.
    void buttonsFollowTheRole_data() {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("returned");
        QTest::newRow("店员, open") << false << false;
        QTest::newRow("店员, returned") << false << true;
        QTest::newRow("店长, open") << true << false;
        QTest::newRow("店长, returned") << true << true;
    }
    void buttonsFollowTheRole() {
        QFETCH(bool, manager);
        QFETCH(bool, returned);
        const qint64 id = m_shop->rentOut();
        if (returned) {
            ReturnRecord back;
            back.paymentMethod = QStringLiteral("现金");
            back.pickUp = RentalFixture::friday();
            back.plannedReturn = RentalFixture::monday();
            back.actualReturn = RentalFixture::monday();
            back.actualCharge = testsupport::yuan(720);  // as the return window prices it
            QVERIFY(RentalService(m_shop->db->db()).returnCar(testsupport::kManager, id, back));
        }
        setLoginActor(manager ? testsupport::kManager : testsupport::kClerk);
        RentalEditWindow w;
        setRecordCondition(&w, id);
        w.show();
        setLoginActor(testsupport::kManager);
        auto* save = child<QPushButton>(w, "cmdSave");
        auto* remove = child<QPushButton>(w, "cmdDelData");
        QCOMPARE(save->isEnabled(), manager || !returned);
        QCOMPARE(save->toolTip().isEmpty(), manager || !returned);
        QCOMPARE(remove->isEnabled(), manager);
        QCOMPARE(remove->toolTip(), manager ? QString() : msg::kManagerOnly);
    }

    void editModeLoadsAndDeletes() {
        const qint64 id = m_shop->rentOut();
        RentalEditWindow w;
        setRecordCondition(&w, id);
        w.show();
        QCOMPARE(edit(w, "Text2")->text(), QStringLiteral("2024060710000067"));
        QCOMPARE(lookup(w, "Text3")->text(), RentalFixture::kPlate);
        QVERIFY(lookup(w, "Text3")->hasValidText());  // its own car is out, yet acceptable
        QCOMPARE(lookup(w, "Text4")->text(), m_shop->customer);
        QCOMPARE(picker(w, "Text7")->dateTime(), RentalFixture::monday());
        QCOMPARE(edit(w, "Text1")->text(), QStringLiteral("2720"));
        QVERIFY(child<QPushButton>(w, "cmdSave")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdDelData")->isEnabled());
        QCOMPARE(controls::focused(&w), QStringLiteral("Text3"));

        click(w, "cmdDelData");  // answered No
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("是否删除该记录?")});
        // Enter keeps the contract.
        QCOMPARE(DialogSeam::shown().first().style, msgstyle::kQuestion | msgstyle::kDefaultNo);
        QCOMPARE(m_shop->contractCount(), 1);

        DialogSeam::queueAnswer(msgstyle::kYes);
        click(w, "cmdDelData");
        QCOMPARE(m_shop->contractCount(), 0);
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), QStringLiteral("正常"));
        QVERIFY(!w.isVisible());
    }

    // The paper the customer signed came out at the rent-out: a correction asks first.
    void aCorrectionAsksBeforePrinting_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("previews");
        QTest::newRow("printed") << int(msgstyle::kYes) << 1;
        QTest::newRow("not printed") << int(msgstyle::kNo) << 0;
    }

    void aCorrectionAsksBeforePrinting() {
        QFETCH(int, answer);
        QFETCH(int, previews);
        const qint64 id = m_shop->rentOut();
        PreviewSeam::clear();
        RentalEditWindow w;
        setRecordCondition(&w, id);
        w.show();
        lookup(w, "Text3")->setText(RentalFixture::kOtherPlate);
        DialogSeam::queueAnswer(answer);
        click(w, "cmdSave");
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("是否打印?")});
        QCOMPARE(PreviewSeam::opened().size(), previews);
        QVERIFY(!w.isVisible());
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("车牌ID")).toString(),
                 RentalFixture::kOtherPlate);
    }

    void editModeSavesAnotherCar() {
        const qint64 id = m_shop->rentOut();
        RentalEditWindow w;
        setRecordCondition(&w, id);
        w.show();
        lookup(w, "Text3")->setText(RentalFixture::kOtherPlate);
        edit(w, "Text1")->setText(QStringLiteral("1000"));
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        click(w, "cmdSave");
        QVERIFY(!w.isVisible());
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("车牌ID")).toString(),
                 RentalFixture::kOtherPlate);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("实收押金费用")).toDouble(), 1220.0);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(),
                 QStringLiteral("出租"));
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), QStringLiteral("正常"));
        QCOMPARE(m_shop->carStatus(RentalFixture::kOtherPlate), QStringLiteral("使用中"));
    }
};

QTEST_MAIN(TestRentalEditWindow)
#include "TestRentalEditWindow.moc"
