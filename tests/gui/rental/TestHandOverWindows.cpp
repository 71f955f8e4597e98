// The car's condition typed at the desk as a clerk does, by access key: recorded at rent-out,
// checked and compared at return; refused values store nothing and leave the focus on the box.
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QtTest>

#include "data/Settings.h"
#include "gui/rental/RentalEditWindow.h"
#include "gui/rental/ReturnWindow.h"
#include "gui/rental/WindowDriver.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "rental/RentalFixture.h"
#include "rental/RentalRules.h"
#include "support/TestDatabase.h"

using namespace rentaltest;

namespace {

// Alt + `key` moves the focus to the labelled box; the text is typed there key by key.
void typeAt(QWidget& w, Qt::Key key, const QString& text) {
    QVERIFY(controls::pressAccessKey(&w, key));
    QWidget* box = QApplication::focusWidget();
    QVERIFY(box);
    if (auto* e = qobject_cast<QLineEdit*>(box)) e->selectAll();
    // Key by key, with the characters an input method would hand over.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void moveFuel(QWidget& w, Qt::Key direction, int steps) {
    QVERIFY(controls::pressAccessKey(&w, Qt::Key_F));
    QWidget* slider = QApplication::focusWidget();
    QVERIFY(qobject_cast<QSlider*>(slider));
    for (int i = 0; i < steps; ++i) QTest::keyClick(slider, direction);
}

}  // namespace

class TestHandOverWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    QVariant stored(qint64 id, const char* column) {
        return m_shop->contractValue(id, QString::fromUtf8(column));
    }

    // A rental of the fixture's car with odometer 12000, fuel 6/8, typed in the editor.
    qint64 rentOutAtTheDesk() {
        RentalEditWindow w;
        w.show();
        lookup(w, "Text3")->setText(RentalFixture::kPlate);
        lookup(w, "Text4")->setText(m_shop->customer);
        lookup(w, "Text5")->setText(QStringLiteral("日租"));
        picker(w, "Text6")->setDateTime(RentalFixture::friday());
        picker(w, "Text7")->setDateTime(RentalFixture::monday());
        child<QComboBox>(w, "Text8")->setCurrentText(QStringLiteral("是"));
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        typeAt(w, Qt::Key_K, QStringLiteral("12000"));
        moveFuel(w, Qt::Key_Left, 2);
        typeAt(w, Qt::Key_M, QStringLiteral("左后门划痕"));
        DialogSeam::queueAnswer(msgstyle::kNo);
        if (!controls::pressAccessKey(&w, Qt::Key_A)) return -1;
        const QVariant id =
            m_shop->db->scalar(QStringLiteral("select max({ID}) from {汽车租赁信息}"));
        DialogSeam::clear();
        return id.isNull() ? -1 : id.toLongLong();
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        DialogSeam::clear();
        QVERIFY(settings::WriteSetting(settings::kFuelPricePerEighth, QStringLiteral("15")).ok());
    }
    void cleanup() {
        m_shop.reset();
        QVERIFY(settings::WriteSetting(settings::kFuelPricePerEighth, QString()).ok());
    }

    void rentOutRecordsTheCondition() {
        const qint64 id = rentOutAtTheDesk();
        QVERIFY(id > 0);
        QCOMPARE(stored(id, "出车里程").toLongLong(), 12000);
        QCOMPARE(stored(id, "出车油量").toInt(), 6);
        QCOMPARE(stored(id, "出车车况").toString(), QStringLiteral("左后门划痕"));

        // Opened again, the editor shows what was recorded.
        RentalEditWindow again;
        setRecordCondition(&again, id);
        again.show();
        QCOMPARE(edit(again, "txtOdometerOut")->text(), QStringLiteral("12000"));
        QCOMPARE(child<QSlider>(again, "sldFuelOut")->value(), 6);
        QCOMPARE(child<QLabel>(again, "sldFuelOutValue")->text(), QStringLiteral("6/8"));
    }

    // The return shows the distance and the fuel used, and suggests the fuel charge at the
    // shop's price, which the clerk may still change before confirming.
    void returnComparesAndSuggestsTheFuelCharge() {
        const qint64 id = rentOutAtTheDesk();
        QVERIFY(id > 0);
        ReturnWindow w;
        setRecordCondition(&w, id);
        w.show();
        picker(w, "Text11")->setDateTime(RentalFixture::monday());
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        typeAt(w, Qt::Key_K, QStringLiteral("12480"));
        moveFuel(w, Qt::Key_Left, 2);  // 4/8: two eighths short
        QCOMPARE(child<QLabel>(w, "lblHandOver")->textFormat(), Qt::PlainText);
        const QString shown = child<QLabel>(w, "lblHandOver")->text();
        QVERIFY2(shown.contains(QStringLiteral("行驶 480 公里")) &&
                     shown.contains(QStringLiteral("油量少 2 格")),
                 qPrintable(shown));
        QCOMPARE(edit(w, "Text12")->text(), QStringLiteral("30"));
        edit(w, "Text12")->setText(QStringLiteral("25.5"));  // the clerk's own figure stands
        typeAt(w, Qt::Key_M, QStringLiteral("前保险杠凹陷"));
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));
        QVERIFY2(DialogSeam::shownTexts().isEmpty(),
                 qPrintable(DialogSeam::shownTexts().join(';')));
        QCOMPARE(stored(id, "合同状态").toString(), QStringLiteral("归还"));
        QCOMPARE(stored(id, "还车里程").toLongLong(), 12480);
        QCOMPARE(stored(id, "还车油量").toInt(), 4);
        QCOMPARE(stored(id, "还车车况").toString(), QStringLiteral("前保险杠凹陷"));
        QCOMPARE(stored(id, "加油费").toDouble(), 25.5);
    }

    void refusedReturnReadings_data() {
        QTest::addColumn<QString>("odometer");
        QTest::addColumn<QString>("message");
        QTest::newRow("below the rent-out reading")
            << QStringLiteral("11999")
            << QStringLiteral("还车里程 11999 公里少于出车里程 12000 公里,请核对!");
        QTest::newRow("no whole number")
            << QStringLiteral("12 480") << QStringLiteral("必须填写数字!");
        QTest::newRow("negative") << QStringLiteral("-1") << QStringLiteral("必须填写数字!");
        QTest::newRow("signed") << QStringLiteral("+12480") << QStringLiteral("必须填写数字!");
        // Full-width digits are the same number.
        QTest::newRow("full width, below the rent-out reading")
            << QStringLiteral("１１９９９")
            << QStringLiteral("还车里程 11999 公里少于出车里程 12000 公里,请核对!");
    }
    void refusedReturnReadings() {
        QFETCH(QString, odometer);
        QFETCH(QString, message);
        const qint64 id = rentOutAtTheDesk();
        QVERIFY(id > 0);
        ReturnWindow w;
        setRecordCondition(&w, id);
        w.show();
        picker(w, "Text11")->setDateTime(RentalFixture::monday());
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        typeAt(w, Qt::Key_K, odometer);
        child<QWidget>(w, "Text17")->setFocus();  // the clerk has moved on
        DialogSeam::clear();
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_S));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{message});
        QCOMPARE(controls::focused(&w), QStringLiteral("txtOdometerBack"));
        QVERIFY(w.isVisible());
        QCOMPARE(stored(id, "合同状态").toString(), QStringLiteral("出租"));
        QVERIFY(stored(id, "还车里程").isNull());
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), QStringLiteral("使用中"));
    }

    // A barred customer is refused at rent-out with the reason, the focus on the customer.
    void barredCustomerIsRefused() {
        QVERIFY(
            m_shop->db->exec(QStringLiteral("update {客户信息} set {禁止租车} = ?, {禁租原因} = ?"),
                             {kCustomerBarred, QStringLiteral("损坏车辆未赔偿")}));
        RentalEditWindow w;
        w.show();
        lookup(w, "Text3")->setText(RentalFixture::kPlate);
        lookup(w, "Text4")->setText(m_shop->customer);
        lookup(w, "Text5")->setText(QStringLiteral("日租"));
        picker(w, "Text6")->setDateTime(RentalFixture::friday());
        picker(w, "Text7")->setDateTime(RentalFixture::monday());
        child<QComboBox>(w, "Text8")->setCurrentText(QStringLiteral("是"));
        child<QComboBox>(w, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
        QVERIFY(controls::pressAccessKey(&w, Qt::Key_A));
        QCOMPARE(DialogSeam::shownTexts().last(),
                 QStringLiteral("客户 %1 已被禁止租车,原因:损坏车辆未赔偿").arg(m_shop->customer));
        QCOMPARE(controls::focused(&w), QStringLiteral("Text4"));
        QCOMPARE(m_shop->contractCount(), qint64(0));
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), QStringLiteral("正常"));
    }
};

QTEST_MAIN(TestHandOverWindows)
#include "TestHandOverWindows.moc"
