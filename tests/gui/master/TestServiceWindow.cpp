// "保养登记" as a clerk works it: the car through the input method, Tab from box to box, the
// save by its access key. The service is stored as the clerk's with its trail row; a box that
// is not right keeps the focus and nothing is stored.
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "EditorDriver.h"
#include "data/Schema.h"
#include "gui/master/ServiceWindow.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "shell/Session.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "util/Messages.h"

using namespace editordriver;

namespace {

const QString kPlate = QStringLiteral("京A10001");

QString day(int offset) {
    return QDate::currentDate().addDays(offset).toString(Qt::ISODate);
}

// Over what the focused box holds.
void typeInto(const QString& text) {
    QWidget* box = QApplication::focusWidget();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    controls::typeAtFocus(text);
}

}  // namespace

class TestServiceWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    qint64 count(const QString& table) {
        return m_db->scalar(QStringLiteral("select count(*) from {%1}").arg(table)).toLongLong();
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() {
        m_db = freshShop();
        m_db->addCar(kPlate);
        QVERIFY(
            m_db->exec(QStringLiteral("insert into {%1} ({合同编号}, {车牌ID}, {合同状态}, "
                                      "{出车里程}, {还车里程}) values (?, ?, ?, ?, ?)")
                           .arg(schema::kContracts),
                       {QStringLiteral("old"), kPlate, schema::kContractReturned, 11000, 12000}));
        setLoginActor(testsupport::kClerk);
    }
    void cleanup() { m_db.reset(); }

    void aServiceThroughTheKeyboard_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("km");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("refusal");  // empty: stored
        QTest::addColumn<QString>("refusedBox");
        QTest::newRow("yesterday's service") << day(-1) << "12500"
                                             << "380.5"
                                             << ""
                                             << "";
        QTest::newRow("no cost") << day(0) << "12500"
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("date in another form")
            << QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) << "12500"
            << ""
            << "保养日期必须是日期,例如 2024-06-30!"
            << "txtServiceDate";
        QTest::newRow("tomorrow")
            << day(1) << "12500"
            << "" << QStringLiteral("保养日期 %1 还没有到,请填写已经做过的保养!").arg(day(1)) << "";
        QTest::newRow("odometer with a letter") << day(0) << "125o0"
                                                << "" << msg::kMustBeNumber << "txtServiceOdometer";
        QTest::newRow("negative odometer") << day(0) << "-1"
                                           << "" << msg::kMustBeNumber << "txtServiceOdometer";
        QTest::newRow("signed odometer") << day(0) << "+12500"
                                         << "" << msg::kMustBeNumber << "txtServiceOdometer";
        // As a Chinese input method types it in full-width mode.
        QTest::newRow("full-width odometer") << day(0) << "１２５００"
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("negative cost") << day(0) << "12500"
                                       << "-5" << msg::kMustBeNumber << "txtServiceCost";
    }
    void aServiceThroughTheKeyboard() {
        QFETCH(QString, date);
        QFETCH(QString, km);
        QFETCH(QString, cost);
        QFETCH(QString, refusal);
        QFETCH(QString, refusedBox);
        ServiceWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(textOf(&w, "txtServiceDate"), day(0));
        controls::find(&w, "cboPlate")->setFocus(Qt::TabFocusReason);
        controls::commitText(kPlate);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(&w), QStringLiteral("txtServiceDate"));
        QCOMPARE(controls::find<QLabel>(&w, "lblCurrentOdometer")->text(),
                 QStringLiteral("当前里程 12000 公里"));
        typeInto(date);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        typeInto(km);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        controls::commitText(QStringLiteral("机油、机滤"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(&w), QStringLiteral("txtServiceCost"));
        typeInto(cost);
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));

        if (!refusal.isEmpty()) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{refusal});
            if (!refusedBox.isEmpty()) QCOMPARE(focusedControl(&w), refusedBox);
            QVERIFY(w.isVisible());
            QCOMPARE(count(schema::kServices), 0);
            QCOMPARE(count(schema::kAuditLog), 0);
            return;
        }
        QCOMPARE(DialogSeam::shownTexts(), QStringList{msg::kAddedAskContinue});
        QVERIFY(!w.isVisible());  // answered No
        const QString row =
            QStringLiteral("select {%2} from {%1}").arg(schema::kServices, QStringLiteral("%1"));
        auto cell = [&](const QString& column) { return m_db->scalar(row.arg(column)); };
        QCOMPARE(cell(QStringLiteral("车牌ID")).toString(), kPlate);
        QCOMPARE(cell(schema::kServiceDate).toString(), date);
        QCOMPARE(cell(schema::kServiceOdometer).toLongLong(), 12500);  // every stored row's
        QCOMPARE(cell(schema::kServiceItems).toString(), QStringLiteral("机油、机滤"));
        QCOMPARE(Money::fromNumber(cell(schema::kServiceCost).toDouble()), *amountInput(cost));
        QCOMPARE(cell(QStringLiteral("经办人")).toString(), testsupport::kClerk.name);
        QCOMPARE(count(schema::kAuditLog), 1);
    }
};

QTEST_MAIN(TestServiceWindow)
#include "TestServiceWindow.moc"
