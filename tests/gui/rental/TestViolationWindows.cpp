#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "data/Settings.h"
#include "gui/rental/DailyCloseWindow.h"
#include "gui/rental/HoldListWindow.h"
#include "gui/rental/HoldReleaseWindow.h"
#include "gui/rental/ReturnWindow.h"
#include "gui/rental/ViolationWindow.h"
#include "gui/rental/WindowDriver.h"
#include "gui/support/Controls.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/print/PaperPreview.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Screens.h"
#include "gui/util/Dialogs.h"
#include "gui/util/SpreadsheetExport.h"
#include "gui/util/RecordCondition.h"
#include "print/PaperLayout.h"
#include "print/PdfReader.h"
#include "rental/Ledger.h"
#include "rental/RentalFixture.h"
#include "rental/ViolationHold.h"
#include "rental/Violations.h"
#include "util/Messages.h"
#include "support/TestSupport.h"
#include "support/WorkbookReader.h"

using namespace rentaltest;

class TestViolationWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    QVariant violationValue(const QString& column) {
        return m_shop->db->scalar(
            QStringLiteral("select {%1} from {违章记录} order by {ID} desc").arg(column));
    }

    // The clerk types into the focused box: Chinese through the input method, the rest as keys.
    static void typeInto(QWidget* box, const QString& text) {
        box->setFocus();  // a lookup passes it on to its own line
        controls::typeAtFocus(text);
    }

    // The paper saved as "另存为PDF" writes it, as a PDF reader sees it; empty when not saved.
    static QString savedText(const PaperJob& job) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(job.fileName);
        if (!job.savePdf(pdf, paperPageLayout())) return QString();
        return pdfreader::squeezed(pdfreader::text(pdf));
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        m_shop->db->exec(QStringLiteral("update {客户信息} set {电话} = ?"),
                         {QStringLiteral("13800138000")});
        DialogSeam::clear();
    }
    void cleanup() {
        m_shop.reset();
        PreviewSeam::clear();
        ExportSeam::setOutputDirectory(QString());
        ExportSeam::setOpener({});
        QVERIFY(settings::WriteSetting(HoldSetting::kAmountKey, QString()));
    }

    // The plate and time show the rental at once; a time outside it says no rental covers it,
    // and the violation is stored tied to the rental it fell in.
    void registrationShowsTheRental() {
        const qint64 id = m_shop->rentOut();  // Friday 10:00 to Monday 10:00, still out
        ViolationWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* when = picker(w, "dtpViolationTime");
        when->setDateTime(RentalFixture::friday().addSecs(-1));
        typeInto(lookup(w, "cboPlate"), RentalFixture::kPlate);
        auto* match = child<QLabel>(w, "lblMatch");
        QCOMPARE(match->text(), ViolationService::kNoRentalMessage);
        when->setDateTime(RentalFixture::friday());
        QVERIFY2(match->text().contains(QStringLiteral("张三")) &&
                     match->text().contains(QStringLiteral("13800138000")) &&
                     match->text().contains(QStringLiteral("2024060710000067")),
                 qPrintable(match->text()));
        typeInto(edit(w, "txtAct"), QStringLiteral("闯红灯"));
        typeInto(edit(w, "txtFine"), QStringLiteral("200"));
        typeInto(edit(w, "txtPoints"), QStringLiteral("6"));
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(violationValue(QStringLiteral("合同ID")).toLongLong(), id);
        QCOMPARE(violationValue(QStringLiteral("处理状态")).toString(), QStringLiteral("待处理"));
        QCOMPARE(violationValue(QStringLiteral("经办人")).toString(), testsupport::kManager.name);
    }

    // The plate is one of the fleet's, picked or typed whole; another is refused on saving.
    void registrationTakesACarOfTheFleet() {
        ViolationWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        UsrCombo* plate = lookup(w, "cboPlate");
        QTRY_COMPARE(plate->entries(), (QStringList{RentalFixture::kPlate, RentalFixture::kOtherPlate}));
        typeInto(plate, QStringLiteral("京Z99999"));
        typeInto(edit(w, "txtAct"), QStringLiteral("超速"));
        DialogSeam::clear();
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("必须选中数据,不可以写入!")});
        QVERIFY(w.isVisible());
        QCOMPARE(m_shop->db->scalar(QStringLiteral("select count(*) from {违章记录}")).toLongLong(),
                 qint64(0));
    }

    // 扣分 is a count as every other window reads one: digits alone, in either width.
    void pointsAreACount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");  // -1: refused
        QTest::newRow("digits") << QStringLiteral("6") << 6;
        QTest::newRow("none") << QString() << 0;
        QTest::newRow("full width") << QStringLiteral("１２") << 12;
        QTest::newRow("plus sign") << QStringLiteral("+5") << -1;
        QTest::newRow("minus sign") << QStringLiteral("-1") << -1;
        QTest::newRow("decimal") << QStringLiteral("1.5") << -1;
        QTest::newRow("beyond a count of points") << QStringLiteral("99999999999") << -1;
    }
    void pointsAreACount() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        ViolationWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        picker(w, "dtpViolationTime")->setDateTime(RentalFixture::friday());
        typeInto(lookup(w, "cboPlate"), RentalFixture::kPlate);
        typeInto(edit(w, "txtPoints"), typed);
        DialogSeam::clear();
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));
        if (stored < 0) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{msg::kMustBeNumber});
            QCOMPARE(controls::focused(&w), QStringLiteral("txtPoints"));
            QVERIFY(w.isVisible());
            QVERIFY(!violationValue(QStringLiteral("ID")).isValid());
            return;
        }
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(violationValue(QStringLiteral("扣分")).toInt(), stored);
    }

    // Opened on a violation, the window edits its state alone, by the keyboard.
    void theListOpensItsState() {
        m_shop->rentOut();
        Violation v;
        v.plate = RentalFixture::kPlate;
        v.at = RentalFixture::friday().addSecs(3600);
        const Result<qint64> id =
            ViolationService(m_shop->db->db()).add(testsupport::kClerk, v, RentalFixture::monday());
        QVERIFY(id);
        ViolationWindow w;
        setRecordCondition(&w, *id);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!lookup(w, "cboPlate")->isEnabled());
        auto* state = child<QComboBox>(w, "cboState");
        QTRY_VERIFY(state->hasFocus());
        QTest::keyClick(state, Qt::Key_Down);
        QCOMPARE(state->currentText(), QStringLiteral("已转客户"));
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(violationValue(QStringLiteral("处理状态")).toString(), QStringLiteral("已转客户"));
    }

    // The return asks for the method, shows what is kept back and when it falls due, and keeps it.
    void returnAsksTheMethodAndShowsTheHold() {
        QVERIFY(settings::WriteSetting(HoldSetting::kAmountKey, QStringLiteral("500")));
        const qint64 id = m_shop->rentOut();
        ReturnWindow w;
        setRecordCondition(&w, id);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        picker(w, "Text11")->setDateTime(RentalFixture::monday());
        click(w, "cmdSave");
        QCOMPARE(DialogSeam::shownTexts(), QStringList{msg::kRequired});
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(),
                 QStringLiteral("出租"));
        auto* method = child<QComboBox>(w, "cboPayMethod");
        QCOMPARE(method->currentText(), QString());
        method->setFocus();
        QTest::keyClick(method, Qt::Key_Down);
        QTest::keyClick(method, Qt::Key_Down);
        QCOMPARE(method->currentText(), QStringLiteral("微信"));
        DialogSeam::clear();
        QVERIFY(w.isChkValuse());
        QCOMPARE(child<QLabel>(w, "lblViolationHold")->text(),
                 QStringLiteral("违章押金(留存):500.00 元,2024-07-10 到期"));
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));
        QTRY_VERIFY(!w.isVisible());
        const Result<std::optional<Hold>> hold = HoldService(m_shop->db->db()).holdOf(id);
        QVERIFY(hold && *hold);
        QCOMPARE((*hold)->amount, testsupport::yuan(500));
        QCOMPARE((*hold)->due, QDate(2024, 7, 10));
    }

    // A contract rented out Friday, back Monday with 500 of its refund kept back, and a
    // violation of `fine` yuan (none for 0) charged to it.
    qint64 returnedWithHold(int fine, const QString& plate = RentalFixture::kPlate) {
        if (!settings::WriteSetting(HoldSetting::kAmountKey, QStringLiteral("500"))) return -1;
        const qint64 id = m_shop->rentOut(plate);
        ReturnRecord r;
        r.pickUp = RentalFixture::friday();
        r.plannedReturn = RentalFixture::monday();
        r.actualReturn = RentalFixture::monday();
        r.actualCharge = testsupport::yuan(720);
        r.paymentMethod = QStringLiteral("现金");
        r.violationDeposit = testsupport::yuan(500);
        if (!RentalService(m_shop->db->db()).returnCar(testsupport::kClerk, id, r)) return -1;
        if (fine == 0) return id;
        Violation v;
        v.plate = plate;
        v.at = RentalFixture::friday().addSecs(3600);
        v.place = QStringLiteral("长安街");
        v.act = QStringLiteral("闯红灯");
        v.fine = testsupport::yuan(fine);
        ViolationService violations(m_shop->db->db());
        return violations.add(testsupport::kClerk, v, RentalFixture::monday()) ? id : -1;
    }

    // The release asks the method, takes the fines off the hold and releases it once.
    void releaseByTheKeyboard() {
        const qint64 id = returnedWithHold(200);
        QVERIFY(id > 0);

        HoldReleaseWindow w(id);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString shown = child<QLabel>(w, "lblHold")->text();
        QVERIFY2(shown.contains(QStringLiteral("违章押金(留存):500.00 元,2024-07-10 到期")) &&
                     shown.contains(QStringLiteral("违章罚款 200.00 元")) &&
                     shown.contains(QStringLiteral("应退还 300.00 元")),
                 qPrintable(shown));
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_R));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{ledger::kNoMethodMessage});
        QVERIFY(w.isVisible());
        auto* method = child<QComboBox>(w, "cboPayMethod");
        QTRY_VERIFY(method->hasFocus());
        QTest::keyClick(method, Qt::Key_Down);
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_R));
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE((*HoldService(m_shop->db->db()).holdOf(id))->state, QStringLiteral("已退还"));
        QCOMPARE(*ledger::contractTotal(m_shop->db->db(), id), testsupport::yuan(720 + 200));
    }

    // A release hands over its own receipt: the hold, the fines taken off it, what went back
    // or is still owed, the method and who released it, as a PDF reader sees it.
    void releasePrintsItsReceipt_data() {
        QTest::addColumn<int>("fine");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fines taken off")
            << 200
            << QStringList{"扣除违章罚款200.00元", "应退还300.00元", "长安街", "闯红灯",
                           "2024-06-0711:00"};
        QTest::newRow("fines beyond the hold")
            << 700 << QStringList{"扣除违章罚款700.00元", "客户应补200.00元", "700.00元"};
        QTest::newRow("no fines")
            << 0 << QStringList{"扣除违章罚款0.00元", "应退还500.00元", "违章记录无"};
    }
    void releasePrintsItsReceipt() {
        QFETCH(int, fine);
        QFETCH(QStringList, expected);
        const qint64 id = returnedWithHold(fine);
        QVERIFY(id > 0);
        PreviewSeam::clear();
        HoldReleaseWindow w(id);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* method = child<QComboBox>(w, "cboPayMethod");
        method->setFocus();
        QTest::keyClick(method, Qt::Key_Down);
        QTest::keyClick(method, Qt::Key_Down);
        QCOMPARE(method->currentText(), QStringLiteral("微信"));
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_R));
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(DialogSeam::shownTexts(), QStringList());
        QCOMPARE(PreviewSeam::opened().size(), 1);
        QCOMPARE(PreviewSeam::opened().first().title,
                 QStringLiteral("违章押金退还单 2024060710000067"));
        const QString text = savedText(PreviewSeam::opened().first());
        expected << QStringLiteral("违章押金退还单") << QStringLiteral("2024060710000067")
                 << QStringLiteral("张三") << RentalFixture::kPlate
                 << QStringLiteral("违章押金(留存)500.00元") << QStringLiteral("到期日期2024-07-10")
                 << QStringLiteral("支付方式微信") << testsupport::kManager.name;
        for (const QString& e : expected) QVERIFY2(text.contains(e), qPrintable(e + "\n" + text));
        QCOMPARE(pdfreader::firstRadical(text), char16_t(0));
    }

    // The kept holds to pick from, the first to fall due on top; Enter on the one chosen releases
    // it through its window, and the list is read again without it.
    void holdListReleasesThePickedHold() {
        const qint64 later = returnedWithHold(0);
        const qint64 sooner = returnedWithHold(0, RentalFixture::kOtherPlate);
        QVERIFY(later > 0 && sooner > 0);
        m_shop->db->exec(QStringLiteral("update {汽车租赁信息} set {合同编号} = ? where {ID} = ?"),
                         {QStringLiteral("2024060710000068"), sooner});
        m_shop->db->exec(QStringLiteral("update {违章押金} set {到期日期} = ? where {合同ID} = ?"),
                         {QDateTime(QDate(2024, 7, 12), QTime(0, 0)), later});
        HoldListWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* holds = child<QTableWidget>(w, "grdHolds");
        const auto rows = [holds] {
            QStringList shown;
            for (int r = 0; r < holds->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < holds->columnCount(); ++c) cells << holds->item(r, c)->text();
                shown << cells.join(QLatin1Char(' '));
            }
            return shown;
        };
        const QString customer = m_shop->customer;
        QCOMPARE(rows(), (QStringList{"2024060710000068 " + customer + " 500.00 2024-07-10 已到期",
                                      "2024060710000067 " + customer + " 500.00 2024-07-12 已到期"}));
        QTRY_VERIFY(holds->hasFocus());
        QTest::keyClick(holds, Qt::Key_Down);
        bool released = false;
        testsupport::whenModalShown([&](QWidget* release) {
            QCOMPARE(release->objectName(), QStringLiteral("frm退还违章押金"));
            auto* method = child<QComboBox>(*release, "cboPayMethod");
            method->setFocus();
            QTest::keyClick(method, Qt::Key_Down);
            QVERIFY(controls::pressAccessKey(release, Qt::Key_R));
            QTRY_VERIFY(!release->isVisible());
            released = true;
        });
        QTest::keyClick(holds, Qt::Key_Return);
        QVERIFY(released);
        HoldService service(m_shop->db->db());
        QCOMPARE((*service.holdOf(later))->state, QStringLiteral("已退还"));
        QCOMPARE((*service.holdOf(sooner))->state, QStringLiteral("留存"));
        QCOMPARE(PreviewSeam::opened().size(), 1);  // its receipt
        QCOMPARE(rows(), (QStringList{"2024060710000068 " + customer + " 500.00 2024-07-10 已到期"}));
    }

    // "日常业务" → "退还违章押金" opens that list.
    void holdListFromTheMenu() {
        registerAllScreens();
        MainWindow main;
        QAction* item = main.findChild<QAction*>(QStringLiteral("mnuHoldRelease"));
        QVERIFY(item);
        QString opened;
        testsupport::whenModalShown([&](QWidget* dialog) {
            opened = dialog->objectName();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        item->trigger();
        QCOMPARE(opened, QStringLiteral("frm违章押金"));
    }

    // The day's close of a clerk: the deposit by its method and its type, and the rent-out counted.
    void dailyCloseOfAClerk() {
        const qint64 id = m_shop->rentOut();  // by admin, deposit 2720 in cash
        QVERIFY(id > 0);
        QVERIFY(m_shop->db->insert(QStringLiteral("管理员信息"),
                                   {{QStringLiteral("名称"), testsupport::kManager.name},
                                    {QStringLiteral("密码"), QStringLiteral("-")}}) > 0);
        DailyCloseWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* clerk = child<QComboBox>(w, "cboClerk");
        clerk->setFocus();
        QTest::keyClick(clerk, Qt::Key_Down);  // the first clerk after "(全部)"
        QCOMPARE(clerk->currentText(), testsupport::kManager.name);
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_Q));
        auto* lines = child<QTableWidget>(w, "grdLines");
        QStringList shown;
        for (int r = 0; r < lines->rowCount(); ++r)
            shown << lines->item(r, 0)->text() + QLatin1Char(' ') + lines->item(r, 2)->text();
        QCOMPARE(shown, (QStringList{QStringLiteral("现金 2720.00"), QStringLiteral("押金 2720.00"),
                                     QStringLiteral("合计 2720.00")}));
        QCOMPARE(child<QLabel>(w, "lblCounts")->text(), QStringLiteral("租车 1 笔,还车 0 笔"));
    }

    // Printed like the reports and exported like every list, the close is read afresh for the
    // day and clerk chosen: what a PDF reader and a spreadsheet see.
    void dailyClosePrintedAndExported() {
        QVERIFY(m_shop->rentOut() > 0);  // by admin, deposit 2720 in cash, now
        QVERIFY(m_shop->db->insert(QStringLiteral("管理员信息"),
                                   {{QStringLiteral("名称"), testsupport::kManager.name},
                                    {QStringLiteral("密码"), QStringLiteral("-")}}) > 0);
        const QDate today = QDate::currentDate();
        DailyCloseWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* day = child<QDateEdit>(w, "dtpDay");
        day->setDate(today.addDays(-1));
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_Q));
        QCOMPARE(child<QTableWidget>(w, "grdLines")->rowCount(), 1);  // a day without money
        day->setDate(today);  // chosen, not yet shown: printing reads it
        auto* clerk = child<QComboBox>(w, "cboClerk");
        clerk->setFocus();
        QTest::keyClick(clerk, Qt::Key_Down);
        PreviewSeam::clear();
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_P));
        QTRY_COMPARE(PreviewSeam::opened().size(), 1);
        QCOMPARE(PreviewSeam::opened().first().title, QStringLiteral("日结"));
        const QString text = savedText(PreviewSeam::opened().first());
        for (const QString& e :
             {QStringLiteral("日结"), today.toString(QStringLiteral("yyyy-MM-dd")),
              QStringLiteral("经办人:") + testsupport::kManager.name, QStringLiteral("现金12720.00"),
              QStringLiteral("押金12720.00"), QStringLiteral("合计12720.00"),
              QStringLiteral("租车1笔,还车0笔")})
            QVERIFY2(text.contains(e), qPrintable(e + "\n" + text));
        QCOMPARE(pdfreader::firstRadical(text), char16_t(0));

        QTemporaryDir dir;
        QString written;
        ExportSeam::setOutputDirectory(dir.path());
        ExportSeam::setOpener([&](const QString& path) {
            written = path;
            return true;
        });
        day->setDate(today.addDays(1));
        QTest::keyClick(clerk, Qt::Key_Up);  // every clerk, the next day: nothing moved
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_E));
        QTRY_VERIFY(!written.isEmpty());
        QVERIFY2(QFileInfo(written).fileName().startsWith(QStringLiteral("日结-")),
                 qPrintable(written));
        QJsonArray sheets = workbook::readBack(written);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets[0].toObject()[QStringLiteral("count")].toInt(), 4);

        written.clear();
        day->setDate(today);
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_E));
        QTRY_VERIFY(!written.isEmpty());
        sheets = workbook::readBack(written);
        QCOMPARE(sheets.size(), 1);
        const QJsonArray rows = sheets[0].toObject()[QStringLiteral("rows")].toArray();
        const auto row = [](const QJsonValue& first, const QJsonValue& count,
                            const QJsonValue& amount) { return QJsonArray{first, count, amount}; };
        const QJsonArray expected{
            row(workbook::textCell(QStringLiteral("项目")), workbook::textCell(QStringLiteral("笔数")),
                workbook::textCell(QStringLiteral("金额(元)"))),
            row(workbook::textCell(QStringLiteral("现金")), workbook::numberCell(1),
                workbook::numberCell(2720)),
            row(workbook::textCell(QStringLiteral("押金")), workbook::numberCell(1),
                workbook::numberCell(2720)),
            row(workbook::textCell(QStringLiteral("合计")), workbook::numberCell(1),
                workbook::numberCell(2720)),
            row(workbook::textCell(QStringLiteral("租车")), workbook::numberCell(1),
                workbook::emptyCell()),
            row(workbook::textCell(QStringLiteral("还车")), workbook::numberCell(0),
                workbook::emptyCell())};
        QCOMPARE(rows, expected);
    }
};

QTEST_MAIN(TestViolationWindows)
#include "TestViolationWindows.moc"
