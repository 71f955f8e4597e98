#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "lists/ListModel.h"
#include "gui/browse/ListScreen.h"
#include "gui/browse/UsrCombo.h"
#include "gui/rental/WindowDriver.h"
#include "gui/shell/Screens.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenRegistry.h"
#include "rental/RentalFixture.h"
#include "support/TestDatabase.h"

using namespace rentaltest;

namespace {

const QString kExplanation = QStringLiteral(
    "\n日租 周末数 2 非周末数 1"
    "\n 会员类型 : 金卡"
    "\n  打折率 0.9  原金额 800 折扣后 720"
    "\n 超时费用每小时为 20 合计 :60"
    "\n实际租车费用 830"
    "\n 计算押金费用  应该: 找零 1890");

// The clerk's part at the desk when the car goes out: the Friday-to-Monday daily rental with
// no deposit typed, so the editor raises it.
void fillRental(QWidget* editor, const QString& customer) {
    child<UsrCombo>(editor, "Text3")->setText(RentalFixture::kPlate);
    child<UsrCombo>(editor, "Text4")->setText(customer);
    child<UsrCombo>(editor, "Text5")->setText(QStringLiteral("日租"));
    child<QDateTimeEdit>(editor, "Text6")->setDateTime(RentalFixture::friday());
    child<QDateTimeEdit>(editor, "Text7")->setDateTime(RentalFixture::monday());
    child<QComboBox>(editor, "Text8")->setCurrentText(QStringLiteral("是"));
    child<QComboBox>(editor, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
}

// ... and when it comes back on the Monday as agreed, three hours late, 50 for fuel.
void fillReturn(QWidget* returnWindow) {
    child<QDateTimeEdit>(returnWindow, "Text11")->setDateTime(RentalFixture::monday());
    child<QLineEdit>(returnWindow, "Text15")->setText(QStringLiteral("3"));
    child<QLineEdit>(returnWindow, "Text12")->setText(QStringLiteral("50"));
    child<QComboBox>(returnWindow, "cboPayMethod")->setCurrentText(QStringLiteral("现金"));
}

// Runs the modal editor `open` brings up through `steps`, and makes sure it is closed after.
void withModal(const std::function<void()>& open, const std::function<void(QWidget*)>& steps) {
    testsupport::whenModalShown([steps](QWidget* dialog) {
        steps(dialog);
        if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
    });
    open();
}

}  // namespace

class TestRentalEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    qint64 onlyContractId() {
        return m_shop->db->scalar(QStringLiteral("select max({ID}) from {汽车租赁信息}"))
            .toLongLong();
    }

    void checkRentedOut(qint64 id) {
        QCOMPARE(m_shop->contractCount(), 1);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(),
                 QStringLiteral("出租"));
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("租车费用")).toDouble(), 720.0);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("实收押金费用")).toDouble(), 2720.0);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("客户ID")).toString(), m_shop->customer);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("租车时间")).toDateTime(),
                 RentalFixture::friday());
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), QStringLiteral("使用中"));
    }

    void checkReturned(qint64 id) {
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("合同状态")).toString(),
                 QStringLiteral("归还"));
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("实际租车费用")).toDouble(), 830.0);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("实收押金费用")).toDouble(), 2720.0);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("归还日期")).toDateTime(),
                 RentalFixture::monday());
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("加油费")).toDouble(), 50.0);
        QCOMPARE(m_shop->contractValue(id, QStringLiteral("超时时间")).toDouble(), 3.0);
        QCOMPARE(m_shop->carStatus(RentalFixture::kPlate), QStringLiteral("正常"));
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerAllScreens();
    }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        DialogSeam::clear();
    }
    void cleanup() { m_shop.reset(); }

    void rentalThroughTheTwoWindows() {
        std::unique_ptr<QDialog> editor(
            ScreenRegistry::createEditor(QStringLiteral("frm租车Edit"), nullptr));
        QVERIFY(editor);
        editor->show();
        fillRental(editor.get(), m_shop->customer);
        child<QPushButton>(editor.get(), "cmdAddNew")->click();
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList({QStringLiteral("租车实收押金费用 少于汽车租金+汽车担保押金 默认为 "
                                             "他们的合计费用"),
                              QStringLiteral("新增记录成功,是否继续新增?")}));
        QVERIFY(!editor->isVisible());
        const qint64 id = onlyContractId();
        checkRentedOut(id);

        std::unique_ptr<QDialog> back(
            ScreenRegistry::createEditor(QStringLiteral("frm还车"), nullptr));
        QVERIFY(back);
        setRecordCondition(back.get(), id);
        back->show();
        fillReturn(back.get());
        child<QPushButton>(back.get(), "cmdSave")->click();
        QVERIFY(!back->isVisible());
        QCOMPARE(child<QPlainTextEdit>(back.get(), "Text1")->toPlainText(), kExplanation);
        QCOMPARE(child<QLineEdit>(back.get(), "Text18")->text(), QStringLiteral("830"));
        checkReturned(id);
    }

    void rentalThroughTheContractLists() {
        withModal(
            [] {
                std::unique_ptr<QDialog> editor(
                    ScreenRegistry::createEditor(QStringLiteral("frm租车Edit"), nullptr));
                editor->exec();
            },
            [this](QWidget* editor) {
                fillRental(editor, m_shop->customer);
                child<QPushButton>(editor, "cmdAddNew")->click();
            });
        const qint64 id = onlyContractId();
        checkRentedOut(id);

        std::unique_ptr<QWidget> rentals(
            ScreenRegistry::createList(QStringLiteral("frm租车Manage")));
        std::unique_ptr<QWidget> returns(
            ScreenRegistry::createList(QStringLiteral("frm还车Manage")));
        auto* rentalList = qobject_cast<ListScreen*>(rentals.get());
        auto* returnList = qobject_cast<ListScreen*>(returns.get());
        QVERIFY(rentalList && returnList);
        rentalList->show();
        returnList->show();
        QTRY_VERIFY(!rentalList->isLoading() && !returnList->isLoading());
        QCOMPARE(rentalList->model()->rowCount(), 1);
        QCOMPARE(returnList->model()->rowCount(), 1);
        const int idColumn = returnList->model()->columnIndex(QStringLiteral("ID"));
        QCOMPARE(returnList->model()->value(0, idColumn).toLongLong(), id);

        QString explanation;
        returnList->grid()->setCurrentIndex(returnList->model()->index(0, 1));
        withModal([returnList] { returnList->DG_DblClick(); },
                  [&explanation](QWidget* back) {
                      fillReturn(back);
                      child<QPushButton>(back, "Command1")->click();
                      explanation = child<QPlainTextEdit>(back, "Text1")->toPlainText();
                      child<QPushButton>(back, "cmdSave")->click();
                  });
        QCOMPARE(explanation, kExplanation);
        checkReturned(id);
        QTRY_VERIFY(!returnList->isLoading());
        QCOMPARE(returnList->model()->rowCount(), 0);  // reloaded when the return window closed
        rentalList->DataRefresh();
        QTRY_VERIFY(!rentalList->isLoading());
        QCOMPARE(rentalList->model()->rowCount(), 0);
    }
};

QTEST_MAIN(TestRentalEndToEnd)
#include "TestRentalEndToEnd.moc"
