#include <QApplication>
#include <QLabel>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>

#include "EditorDriver.h"
#include "data/Database.h"
#include "data/SqliteErrors.h"
#include "gui/master/CarEditor.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "master/MasterTable.h"
#include "support/TestDatabase.h"

using namespace editordriver;

namespace {

const QString kRequired = QStringLiteral("必填项,不允许为空!");
const QString kNumber = QStringLiteral("必须填写数字!");
const QString kDuplicate = QStringLiteral("车牌号不能重复!,请重新录入");
const QString kAddAnother = QStringLiteral("新增记录成功,是否继续新增?");

const QStringList kAmountBoxes = {"Text7", "Text8", "Text9", "Text10", "Text11", "Text12"};

void fillCar(QWidget* e, const QString& plate) {
    type(e, "Text2", plate);
    type(e, "Text3", "轿车");
    type(e, "Text4", "捷达");
    type(e, "Text5", "白");
    type(e, "Text6", "正常");
    const QStringList amounts = {"2000", "200", "300", "1200", "4500", "20"};
    for (int i = 0; i < kAmountBoxes.size(); ++i) type(e, kAmountBoxes.at(i), amounts.at(i));
    type(e, "Text13", "新车");
}

// Tells when the clerk's save waits for another desk's lock on the SQLite file.
class LockWaitSeen : public BusyWaitObserver {
public:
    std::atomic<bool> seen{false};
    bool keepWaiting(int) override {
        seen = true;
        return true;
    }
    void waitEnded() override {}
};

}  // namespace

class TestCarEditor : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;

    int carCount() { return m_db->scalar("select count(*) from {车辆信息}").toInt(); }
    QVariant column(const QString& col, const QString& plate) {
        return m_db->scalar(
            QStringLiteral("select {%1} from {车辆信息} where {车牌号码} = ?").arg(col), {plate});
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() { m_db = freshShop(); }
    void cleanup() { m_db.reset(); }

    void addModeStartsEmpty() {
        auto e = open<CarEditor>();
        QCOMPARE(e->objectName(), QStringLiteral("frm汽车Edit"));
        QCOMPARE(e->windowTitle(), QStringLiteral("车辆信息编辑"));
        QVERIFY(!button(e.get(), "cmdSave")->isEnabled());
        QVERIFY(!button(e.get(), "cmdDelData")->isEnabled());
        QVERIFY(button(e.get(), "cmdAddNew")->isEnabled());
        for (const char* name : {"Text2", "Text6", "Text7", "Text13"})
            QVERIFY2(textOf(e.get(), name).isEmpty(), name);
        QCOMPARE(e->findChild<QLabel*>("lblNote")->text(), QStringLiteral("(*)为必填项"));
    }

    void addAsksToContinue_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes: cleared, stays in add mode") << int(msgstyle::kYes);
        QTest::newRow("no: closes") << int(msgstyle::kNo);
    }
    void addAsksToContinue() {
        QFETCH(int, answer);
        auto e = open<CarEditor>();
        fillCar(e.get(), "  京A'1;2  ");
        type(e.get(), "Text13", "O'Brien; Ltd \"快\"");
        type(e.get(), "Text6", " 维修 ");
        DialogSeam::queueAnswer(answer);
        e->cmdAddNew_Click();

        QCOMPARE(DialogSeam::shownTexts(), QStringList{kAddAnother});
        QCOMPARE(DialogSeam::shown().first().style, msgstyle::kQuestion);
        QCOMPARE(carCount(), 1);
        const QString plate = QStringLiteral("京A'1;2");
        QCOMPARE(column("车辆描述", plate).toString(), QStringLiteral("O'Brien; Ltd \"快\""));
        QCOMPARE(column("汽车状态", plate).toString(), QStringLiteral("维修"));
        QCOMPARE(column("押金", plate).toDouble(), 2000.0);
        QCOMPARE(column("超时费用", plate).toDouble(), 20.0);
        if (answer == msgstyle::kYes) {
            QVERIFY(e->isVisible());
            QVERIFY(textOf(e.get(), "Text2").isEmpty());
            QVERIFY(textOf(e.get(), "Text6").isEmpty());
            QVERIFY(!button(e.get(), "cmdSave")->isEnabled());
        } else {
            QVERIFY(!e->isVisible());
        }
    }

    // Creation order decides which empty required input is reported: the status first.
    void requiredFieldOrder_data() {
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QString>("reported");
        QTest::newRow("status before plate") << QStringList{"Text2", "Text6"} << "Text6";
        QTest::newRow("plate before type") << QStringList{"Text3", "Text2"} << "Text2";
        QTest::newRow("name before deposit") << QStringList{"Text7", "Text4"} << "Text4";
        QTest::newRow("colour and description are optional")
            << QStringList{"Text5", "Text13", "Text12"} << "Text12";
        QTest::newRow("empty amount") << QStringList{"Text9"} << "Text9";
    }
    void requiredFieldOrder() {
        QFETCH(QStringList, emptied);
        QFETCH(QString, reported);
        auto e = open<CarEditor>();
        fillCar(e.get(), "京A0001");
        type(e.get(), "Text3", " ");  // blanks count as filled
        for (const QString& name : emptied) type(e.get(), name, QString());
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kRequired});
        QCOMPARE(focusedControl(e.get()), reported);
        QCOMPARE(carCount(), 0);
        QVERIFY(e->isVisible());
    }

    void amountCheck_data() {
        QTest::addColumn<QStringList>("amounts");  // Text7 .. Text12
        QTest::addColumn<QString>("reported");     // empty: accepted
        const QStringList ok = {"2000", "200", "300", "1200", "4500", "20"};
        auto with = [&](int i, const QString& v) {
            QStringList a = ok;
            a[i] = v;
            return a;
        };
        QTest::newRow("leading blank") << with(0, " 300") << "Text7";
        QTest::newRow("trailing blank") << with(1, "300 ") << "Text8";
        QTest::newRow("letter") << with(5, "12a") << "Text12";
        QTest::newRow("full-width letter") << with(2, "３0ａ") << "Text9";
        QTest::newRow("1-2") << with(0, "1-2") << "Text7";
        QTest::newRow("1.2.3") << with(2, "1.2.3") << "Text9";
        QTest::newRow("+") << with(3, "+") << "Text10";
        QTest::newRow("--") << with(4, "--") << "Text11";
        // The character check runs over every amount before any is read as a number.
        QStringList both = with(0, "1-2");
        both[1] = "x";
        QTest::newRow("characters before numbers") << both << "Text8";
        QStringList two = with(3, "1.2.3");
        two[4] = "--";
        QTest::newRow("first non-number in order") << two << "Text10";
        QTest::newRow("negative tariff") << with(1, "-1.5") << "Text8";
        QTest::newRow("negative deposit") << with(0, "-2000") << "Text7";
        QTest::newRow("signs and points of a number")
            << QStringList{"+.5", "1.5", "0", "1.", "+3", "20"} << "";
    }
    void amountCheck() {
        QFETCH(QStringList, amounts);
        QFETCH(QString, reported);
        auto e = open<CarEditor>();
        fillCar(e.get(), "京A0001");
        for (int i = 0; i < kAmountBoxes.size(); ++i)
            type(e.get(), kAmountBoxes.at(i), amounts.at(i));
        DialogSeam::queueAnswer(msgstyle::kNo);
        e->cmdAddNew_Click();
        if (reported.isEmpty()) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{kAddAnother});
            QCOMPARE(column("押金", "京A0001").toDouble(), 0.5);
            QCOMPARE(column("日租金", "京A0001").toDouble(), 1.5);
            QCOMPARE(column("周租金", "京A0001").toDouble(), 1.0);
            return;
        }
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kNumber});
        QCOMPARE(focusedControl(e.get()), reported);
        QCOMPARE(carCount(), 0);
    }

    // A Chinese input method in full-width mode commits "３０００" and "．": the same numbers.
    void amountsCommittedInFullWidth() {
        auto e = open<CarEditor>();
        fillCar(e.get(), "京A0001");
        e->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        const QList<std::pair<const char*, QString>> committed = {
            {"Text7", QStringLiteral("２０００")}, {"Text8", QStringLiteral("３０００．５")}};
        for (const auto& [name, text] : committed) {
            auto* box = controls::find<QLineEdit>(e.get(), name);
            box->setFocus(Qt::TabFocusReason);
            box->clear();
            controls::commitText(text);
            QCOMPARE(box->text(), text);
        }
        DialogSeam::queueAnswer(msgstyle::kNo);
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kAddAnother});
        QCOMPARE(column("押金", "京A0001").toDouble(), 2000.0);
        QCOMPARE(column("日租金", "京A0001").toDouble(), 3000.5);
    }

    void editLoadsTheRecord() {
        const qint64 id = m_db->addCar("京B0001", 2500, 180.5);
        auto e = open<CarEditor>(id);
        QCOMPARE(e->windowTitle(), QStringLiteral("当前编辑记录  ID=%1").arg(id));
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("京B0001"));
        QCOMPARE(textOf(e.get(), "Text6"), QStringLiteral("正常"));
        QCOMPARE(textOf(e.get(), "Text7"), QStringLiteral("2500"));
        QCOMPARE(textOf(e.get(), "Text8"), QStringLiteral("180.5"));
        QCOMPARE(textOf(e.get(), "Text13"), QString());  // NULL description
        for (const char* b : {"cmdAddNew", "cmdSave", "cmdDelData", "cmdClose"})
            QVERIFY2(button(e.get(), b)->isEnabled(), b);
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void nullColumnLoadsEmpty() {
        const qint64 id = m_db->insert("车辆信息", {{"车牌号码", "京B0002"}, {"押金", 100}});
        auto e = open<CarEditor>(id);
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("京B0002"));
        for (const char* name : {"Text3", "Text5", "Text6", "Text8", "Text13"})
            QVERIFY2(textOf(e.get(), name).isEmpty(), name);
    }

    void missingRecordKeepsInitialTexts() {
        auto e = open<CarEditor>(4242);
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("车牌号码"));
        QCOMPARE(textOf(e.get(), "Text6"), QStringLiteral("正常"));
        QCOMPARE(textOf(e.get(), "Text7"), QStringLiteral("押金"));
        QCOMPARE(textOf(e.get(), "Text13"), QStringLiteral("车辆描述"));
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void loadsOnlyWhenFirstShown() {
        const qint64 id = m_db->addCar("京B0003");
        auto e = open<CarEditor>(id);
        type(e.get(), "Text3", "typed");
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(e.get(), &activate);
        e->hide();
        e->show();
        QCOMPARE(textOf(e.get(), "Text3"), QStringLiteral("typed"));
    }

    // Its own row holds the plate, so a lookup would refuse the save.
    void saveWithUnchangedPlate() {
        const qint64 id = m_db->addCar("京C0001");
        auto e = open<CarEditor>(id);
        type(e.get(), "Text2", "  京C0001 ");
        type(e.get(), "Text8", "260");
        type(e.get(), "Text4", "O'Brien; Ltd");
        e->cmdSave_Click();
        QVERIFY(DialogSeam::shownTexts().isEmpty());
        QVERIFY(!e->isVisible());
        QCOMPARE(column("日租金", "京C0001").toDouble(), 260.0);
        QCOMPARE(column("车辆名称", "京C0001").toString(), QStringLiteral("O'Brien; Ltd"));
        QCOMPARE(carCount(), 1);
    }

    // Contracts name their car by the plate: a car out under an open contract keeps its plate,
    // a returned contract does not hold it.
    void saveWithChangedPlate_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QString>("message");
        const QString open = QStringLiteral("该车辆还有未归还的租赁合同,不能修改车牌号码!");
        QTest::newRow("another car's plate") << "京C0002" << QString() << kDuplicate;
        QTest::newRow("a free plate") << "京C0009" << QString() << QString();
        QTest::newRow("car out under an open contract") << "京C0009"
                                                        << "出租" << open;
        QTest::newRow("open contract, another car's plate") << "京C0002"
                                                            << "出租" << open;
        QTest::newRow("only a returned contract") << "京C0009"
                                                  << "归还" << QString();
    }
    void saveWithChangedPlate() {
        QFETCH(QString, plate);
        QFETCH(QString, contract);
        QFETCH(QString, message);
        const qint64 id = m_db->addCar("京C0001");
        m_db->addCar("京C0002");
        if (!contract.isEmpty()) {
            m_db->insert(QStringLiteral("汽车租赁信息"),
                         {{QStringLiteral("车牌ID"), QStringLiteral("京C0001")},
                          {QStringLiteral("合同状态"), contract}});
            if (contract == QLatin1String("出租"))
                QVERIFY(m_db->exec("update {车辆信息} set {汽车状态} = ? where {ID} = ?",
                                   {QStringLiteral("使用中"), id}));
        }
        auto e = open<CarEditor>(id);
        type(e.get(), "Text2", plate);
        e->cmdSave_Click();
        const QString stored =
            m_db->scalar("select {车牌号码} from {车辆信息} where {ID} = ?", {id}).toString();
        if (!message.isEmpty()) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{message});
            QVERIFY(e->isVisible());
            QCOMPARE(stored, QStringLiteral("京C0001"));
            if (!contract.isEmpty()) QCOMPARE(focusedControl(e.get()), QStringLiteral("Text2"));
        } else {
            QVERIFY(DialogSeam::shownTexts().isEmpty());
            QVERIFY(!e->isVisible());
            QCOMPARE(stored, plate);
        }
    }

    // The repair's planned end is a date or nothing; the car list shows it as stored.
    void repairEndDate_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a date") << "2024-06-30" << false;
        QTest::newRow("no date yet") << "" << false;
        QTest::newRow("day first") << "30.06.2024" << true;
        QTest::newRow("no such day") << "2024-02-30" << true;
    }
    void repairEndDate() {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        const qint64 id = m_db->addCar("京C0001");
        auto e = open<CarEditor>(id);
        type(e.get(), "Text6", "维修");
        type(e.get(), "txtRepairEnd", typed);
        e->cmdSave_Click();
        const QString stored = column("维修结束日期", "京C0001").toString();
        if (refused) {
            QCOMPARE(DialogSeam::shownTexts(),
                     QStringList{QStringLiteral("维修结束日期必须是日期,例如 2024-06-30!")});
            QCOMPARE(focusedControl(e.get()), QStringLiteral("txtRepairEnd"));
            QVERIFY(stored.isEmpty());
            QCOMPARE(column("汽车状态", "京C0001").toString(), QStringLiteral("正常"));
        } else {
            QVERIFY(DialogSeam::shownTexts().isEmpty());
            QCOMPARE(stored, typed);
            QCOMPARE(column("汽车状态", "京C0001").toString(), QStringLiteral("维修"));
        }
    }

    // The papers, the service interval and the licence class, typed into their boxes and saved
    // with the access key; a box that is not right keeps the focus and nothing is stored.
    void papersThroughTheKeyboard_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");  // empty: stored as typed
        const QString number = kNumber;
        QTest::newRow("交强险 day") << "txtCompulsoryEnd"
                                    << "交强险到期日"
                                    << "2027-03-31"
                                    << "";
        QTest::newRow("商业险 day first") << "txtCommercialEnd"
                                          << "商业险到期日"
                                          << "31.03.2027"
                                          << "商业险到期日必须是日期,例如 2024-06-30!";
        QTest::newRow("交强险 with slashes") << "txtCompulsoryEnd"
                                             << "交强险到期日"
                                             << "2027/03/31"
                                             << "交强险到期日必须是日期,例如 2024-06-30!";
        QTest::newRow("年检 on no such day") << "txtInspectionEnd"
                                             << "年检到期日"
                                             << "2027-02-30"
                                             << "年检到期日必须是日期,例如 2024-06-30!";
        QTest::newRow("km interval") << "txtServiceKm"
                                     << "保养间隔公里"
                                     << "5000"
                                     << "";
        QTest::newRow("km interval of none") << "txtServiceKm"
                                             << "保养间隔公里"
                                             << "0" << number;
        QTest::newRow("months with a letter") << "txtServiceMonths"
                                              << "保养间隔月"
                                              << "6a" << number;
        QTest::newRow("half a month") << "txtServiceMonths"
                                      << "保养间隔月"
                                      << "1.5" << number;
        QTest::newRow("automatic") << "cboCarClass"
                                   << "准驾车型"
                                   << "C2"
                                   << "";
        QTest::newRow("class off the list") << "cboCarClass"
                                            << "准驾车型"
                                            << "B2"
                                            << "准驾车型只能是 C1 或 C2!";
    }
    void papersThroughTheKeyboard() {
        QFETCH(QString, box);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        const qint64 id = m_db->addCar("京C0002");
        auto e = open<CarEditor>(id);
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        QWidget* input = controls::find(e.get(), box);
        QVERIFY(input);
        input->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QVERIFY(controls::pressAccessKey(e.get(), Qt::Key_S));
        const QString stored = this->column(column, "京C0002").toString();
        if (refusal.isEmpty()) {
            QVERIFY2(DialogSeam::shownTexts().isEmpty(),
                     qPrintable(DialogSeam::shownTexts().join('\n')));
            QCOMPARE(stored, typed);
        } else {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{refusal});
            QCOMPARE(focusedControl(e.get()), box);
            QVERIFY(stored.isEmpty());
        }
    }

    void emptiedPlateStaysRequired() {
        const qint64 id = m_db->addCar("京C0003");
        auto e = open<CarEditor>(id);
        type(e.get(), "Text2", QString());
        e->cmdSave_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kRequired});
        QCOMPARE(focusedControl(e.get()), QStringLiteral("Text2"));
        QCOMPARE(m_db->scalar("select {车牌号码} from {车辆信息} where {ID} = ?", {id}).toString(),
                 QStringLiteral("京C0003"));
    }

    void addInEditModeAlwaysLooksUp() {
        const qint64 id = m_db->addCar("京D0001");
        auto e = open<CarEditor>(id);
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kDuplicate});
        QCOMPARE(carCount(), 1);
        QVERIFY(e->isVisible());

        DialogSeam::clear();
        type(e.get(), "Text2", "京D0002");
        DialogSeam::queueAnswer(msgstyle::kYes);
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{kAddAnother});
        QCOMPARE(carCount(), 2);
        QVERIFY(textOf(e.get(), "Text2").isEmpty());
        QVERIFY(button(e.get(), "cmdSave")->isEnabled());  // still in edit mode
    }

    // Another desk renames the car and gives its plate to a new one between load and save: the
    // save notices the renamed row before it could collide with the new car.
    void plateTakenByAnotherDeskMeanwhile() {
        const qint64 id = m_db->addCar("京E0001");
        auto e = open<CarEditor>(id);
        QVERIFY(m_db->exec("update {车辆信息} set {车牌号码} = ? where {ID} = ?", {"京E0009", id}));
        m_db->addCar("京E0001");
        e->cmdSave_Click();
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{QStringLiteral("该记录已被其他柜台修改,请关闭后重新打开!")});
        QVERIFY(e->isVisible());
        QCOMPARE(m_db->scalar("select {车牌号码} from {车辆信息} where {ID} = ?", {id}).toString(),
                 QStringLiteral("京E0009"));
    }

    // Another desk's rent-out of the car is under way when the clerk saves and commits while the
    // save waits for it: the contract it made holds the plate and the status all the same.
    void contractRulesHoldAgainstARentOutMeanwhile_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("plate") << "Text2"
                               << "京G0009"
                               << QStringLiteral("该车辆还有未归还的租赁合同,不能修改车牌号码!");
        QTest::newRow("status") << "Text6"
                                << "维修"
                                << QStringLiteral(
                                       "该车辆还有未归还的租赁合同,汽车状态只能是使用中!");
    }
    void contractRulesHoldAgainstARentOutMeanwhile() {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const qint64 id = m_db->addCar("京G0001");
        auto e = open<CarEditor>(id);
        type(e.get(), control, typed);

        LockWaitSeen sqliteWait;
        BusyWaitObserver* before = busyWaitObserver();
        setBusyWaitObserver(&sqliteWait);
        QSemaphore begun;
        QString deskError;
        const ConnectionSettings settings = m_db->settings();
        std::unique_ptr<QThread> desk(QThread::create([&] {
            Database db(settings);
            Database watch(settings);
            Result<> done = db.open();
            if (done) done = watch.open();
            if (done) done = db.beginTransaction();
            if (done)
                done = db.ExeSql(
                    QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?"),
                    {QStringLiteral("使用中"), QStringLiteral("京G0001")});
            if (done)
                done = db.ExeSql(
                    QStringLiteral(
                        "insert into {汽车租赁信息} ({车牌ID}, {合同状态}) values (?, ?)"),
                    {QStringLiteral("京G0001"), QStringLiteral("出租")});
            begun.release();
            if (!done) {
                deskError = done.failure().text;
                return;
            }
            // Until the save waits for this desk's row (a server) or file lock (SQLite).
            for (int i = 0; i < 400 && !sqliteWait.seen; ++i) {
                if (m_db->isServer() &&
                    watch.GetFirstValue(
                             QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                            "current_database() and wait_event_type = 'Lock'"))
                            .value()
                            .toInt() > 0)
                    break;
                QThread::msleep(20);
            }
            if (const Result<> committed = db.commit(); !committed)
                deskError = committed.failure().text;
        }));
        desk->start();
        begun.acquire();
        QVERIFY(controls::pressAccessKey(e.get(), Qt::Key_S));
        QVERIFY(desk->wait(30000));
        setBusyWaitObserver(before);

        QVERIFY2(deskError.isEmpty(), qPrintable(deskError));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{message});
        QCOMPARE(focusedControl(e.get()), control);
        QVERIFY(e->isVisible());
        QCOMPARE(column("车牌号码", "京G0001").toString(), QStringLiteral("京G0001"));
        QCOMPARE(column("汽车状态", "京G0001").toString(), QStringLiteral("使用中"));
    }

    void databaseErrorKeepsTheWindowOpen() {
        auto e = open<CarEditor>();
        fillCar(e.get(), "京F0001");
        QVERIFY(m_db->dropTable(QStringLiteral("车辆信息")));
        e->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts().size(), 1);
        QVERIFY(DialogSeam::shownTexts().first() != kAddAnother);
        // The driver's text of the statement that failed, the plate lookup before the insert. Its
        // first line: QPSQL goes on to quote the statement under a name of its own.
        const Result<bool> lookup =
            MasterTable(CurrentDb(), QStringLiteral("车辆信息"))
                .contains(QStringLiteral("车牌号码"), QStringLiteral("京F0001"));
        QVERIFY(!lookup);
        QCOMPARE(DialogSeam::shownTexts().first().section(QLatin1Char('\n'), 0, 0),
                 lookup.failure().text.section(QLatin1Char('\n'), 0, 0));
        QVERIFY(e->isVisible());
        QCOMPARE(textOf(e.get(), "Text2"), QStringLiteral("京F0001"));
    }
};

QTEST_MAIN(TestCarEditor)
#include "TestCarEditor.moc"
