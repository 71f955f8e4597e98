#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "ListScreenFixture.h"
#include "data/Database.h"
#include "gui/browse/BrowseScreens.h"
#include "gui/browse/ListScreen.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/WindowHelpers.h"
#include "lists/ListModel.h"
#include "support/TestDatabase.h"

using namespace listtest;

class TestListScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    qint64 m_car2 = 0;

    static std::unique_ptr<ListScreen> open(const QString& name) { return openList(name); }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerBrowseScreens();
    }

    void init() {
        DialogSeam::clear();
        m_db = std::make_unique<TestDatabase>();
        m_car2 = seedLists(*m_db);
    }

    void cleanup() { m_db.reset(); }

    void eachListLoadsItsRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("typedChooser");
        QTest::addColumn<bool>("gridCaption");
        const QStringList contract{"ID",       "合同编号", "车牌ID",       "客户ID",  "租赁模式",
                                   "租车时间", "还车时间", "证件是否齐全", "租车费用"};
        QTest::newRow("cars") << "frm汽车Manage"
                              << "车辆信息管理"
                              << QStringList{"ID",           "车牌号码",     "车辆类型",
                                             "车辆名称",     "车辆颜色",     "汽车状态",
                                             "押金",         "日租金",       "周末租金",
                                             "周租金",       "月租金",       "超时费用",
                                             "车辆描述",     "维修结束日期", "交强险到期日",
                                             "商业险到期日", "年检到期日",   "保养间隔公里",
                                             "保养间隔月",   "准驾车型"}
                              << 3 << true << true;
        QTest::newRow("administrators, no passwords")
            << "frm管理员Manage"
            << "管理员信息管理" << QStringList{"ID", "名称"} << 1 << true << true;
        QTest::newRow("member types")
            << "frm会员类型Manage"
            << "会员类型信息管理" << QStringList{"ID", "会员类型名称", "打折率"} << 2 << true
            << true;
        QTest::newRow("customers")
            << "frm客户信息Manage"
            << "客户信息管理"
            << QStringList{"ID",       "客户名称", "性别",           "年龄",
                           "身份证号", "电话",     "工作单位",       "地址",
                           "邮编",     "EMAIL",    "会员类型",       "禁止租车",
                           "禁租原因", "驾驶证号", "驾驶证准驾车型", "驾驶证有效期至"}
            << 2 << true << true;
        QTest::newRow("open contracts")
            << "frm租车Manage"
            << "租车信息管理" << (contract + QStringList{"实收押金费用", "合同状态"}) << 2 << true
            << true;
        QTest::newRow("contracts to return")
            << "frm还车Manage"
            << "还车信息管理" << (contract + QStringList{"合同状态"}) << 2 << false << true;
        QTest::newRow("query") << "frmFind"
                               << "信息查询"
                               << QStringList{"ID",           "合同编号",    "合同状态", "车牌ID",
                                              "车辆名称",     "车辆类型",    "车辆颜色", "客户ID",
                                              "客户名称",     "电话",        "会员类型", "租赁模式",
                                              "租车时间",     "还车时间",    "归还日期", "租车费用",
                                              "实收押金费用", "实际租车费用"}
                               << 3 << false << false;
    }

    void eachListLoadsItsRows() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QStringList, columns);
        QFETCH(int, rows);
        QFETCH(bool, typedChooser);
        QFETCH(bool, gridCaption);
        auto s = open(name);
        QVERIFY(s);
        QCOMPARE(s->objectName(), name);
        QCOMPARE(s->windowTitle(), caption);
        QCOMPARE(headers(*s), columns);
        QCOMPARE(s->model()->rowCount(), rows);
        QVERIFY(DialogSeam::shownTexts().isEmpty());

        QCOMPARE(child<QLabel>(*s, "Label1")->text(), QStringLiteral("查询筛选"));
        QCOMPARE(child<QPushButton>(*s, "cmdFilter")->text(), QStringLiteral("筛选(&A)"));
        QCOMPARE(child<QPushButton>(*s, "cmdBack")->text(), QStringLiteral("返回(&S)"));
        QCOMPARE(child<QPushButton>(*s, "cmdPrint")->text(), QStringLiteral("打印(&P)"));
        QCOMPARE(child<QPushButton>(*s, "cmdClose")->text(), QStringLiteral("关闭(&C)"));
        QVERIFY(child<QLineEdit>(*s, "Text1"));
        QVERIFY(s->findChild<QTableView*>(QStringLiteral("DG")));
        auto* chooser = child<QComboBox>(*s, "Combo1");
        QCOMPARE(chooser->isEditable(), typedChooser);
        QCOMPARE(chooserItems(chooser), columns);
        QCOMPARE(chooser->currentText(), QString());
        auto* dgCaption = child<QLabel>(*s, "DGCaption");
        QCOMPARE(dgCaption != nullptr, gridCaption);
        if (dgCaption) QCOMPARE(dgCaption->text(), QStringLiteral("双击编辑数据"));

        // The filter row in its order, the grid below it.
        int left = -1;
        for (const char* control :
             {"Label1", "Combo1", "Text1", "cmdFilter", "cmdBack", "cmdPrint", "cmdClose"}) {
            QWidget* w = s->findChild<QWidget*>(QString::fromLatin1(control));
            QVERIFY2(w->geometry().left() > left, control);
            QVERIFY(w->geometry().bottom() < s->grid()->geometry().top());
            left = w->geometry().left();
        }
        QCOMPARE(s->grid()->geometry().bottom(), s->height() - 1);

        if (columns.contains(QStringLiteral("合同状态")) && name != QLatin1String("frmFind"))
            QCOMPARE(columnTexts(*s, QStringLiteral("合同状态")),
                     QStringList(rows, QStringLiteral("出租")));
    }

    // The return list and the query screen start their filter row a little further in or out;
    // in a window wide enough, the row is one line.
    void filterRowOfTheReturnAndQueryScreens_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("indent");  // twips
        QTest::newRow("return") << "frm还车Manage" << 960;
        QTest::newRow("query") << "frmFind" << 120;
        QTest::newRow("cars") << "frm汽车Manage" << 240;
    }

    void filterRowOfTheReturnAndQueryScreens() {
        QFETCH(QString, name);
        QFETCH(int, indent);
        auto s = open(name);
        QCOMPARE(child<QLabel>(*s, "Label1")->x(), twips(indent));
        const int middle = child<QLabel>(*s, "Label1")->geometry().center().y();
        for (const char* control : {"Combo1", "Text1", "cmdFilter", "cmdClose"})
            QVERIFY2(qAbs(child<QWidget>(*s, control)->geometry().center().y() - middle) <= 1,
                     control);
    }

    // A narrower window puts the buttons on to further lines, never out of sight.
    void filterRowFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1600;
        QTest::newRow("a tile of four") << 640;
        QTest::newRow("a tile of nine") << 330;
    }

    void filterRowFollowsTheWidth() {
        QFETCH(int, width);
        auto s = open(QStringLiteral("frm汽车Manage"));
        s->resize(width, 400);
        QList<QRect> placed;
        for (const char* control :
             {"Label1", "Combo1", "Text1", "cmdFilter", "cmdBack", "cmdPrint", "cmdClose"}) {
            const QRect r = child<QWidget>(*s, control)->geometry();
            QVERIFY2(s->rect().contains(r), control);
            QVERIFY2(r.bottom() < s->grid()->geometry().top(), control);
            for (const QRect& other : placed) QVERIFY2(!other.intersects(r), control);
            placed << r;
        }
        QVERIFY(s->grid()->height() > 200);
    }

    void filterByChosenColumn() {
        m_db->addCar(QStringLiteral("沪%_'[1]"), 3000);
        auto s = open(QStringLiteral("frm汽车Manage"));
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        auto* chooser = child<QComboBox>(*s, "Combo1");
        auto* value = child<QLineEdit>(*s, "Text1");
        auto* filter = child<QPushButton>(*s, "cmdFilter");

        // Nothing chosen: neither the button nor Enter does anything.
        value->setText(QStringLiteral("A"));
        QTest::keyClick(value, Qt::Key_Return);
        filter->click();
        QCOMPARE(s->model()->rowCount(), 4);
        QVERIFY(DialogSeam::shownTexts().isEmpty());

        chooser->setEditText(QStringLiteral(" 车牌号码 "));
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(columnTexts(*s, QStringLiteral("车牌号码")),
                 (QStringList{"京A00001", "京A00003"}));

        for (const char* literal : {"%", "_", "'", "["}) {
            value->setText(QString::fromLatin1(literal));
            filter->click();
            QCOMPARE(columnTexts(*s, QStringLiteral("车牌号码")), QStringList{"沪%_'[1]"});
        }

        chooser->setEditText(QStringLiteral("押金"));
        for (const char* bad : {"", "abc", "30-00"}) {
            DialogSeam::clear();
            chooser->setFocus();
            value->setText(QString::fromUtf8(bad));
            filter->click();
            QCOMPARE(DialogSeam::shownTexts(), QStringList{"请输入查询条件"});
            QCOMPARE(DialogSeam::shown().first().style, msgstyle::kInformation);
            QVERIFY(value->hasFocus());
            QCOMPARE(s->model()->rowCount(), 1);  // the previous filter stays
        }
        DialogSeam::clear();
        value->setText(QStringLiteral("3000"));
        filter->click();
        QCOMPARE(columnTexts(*s, QStringLiteral("车牌号码")),
                 (QStringList{"京B00002", "沪%_'[1]"}));

        chooser->setEditText(QStringLiteral("无此字段"));
        filter->click();
        QCOMPARE(DialogSeam::shownTexts().size(), 1);
        QVERIFY(DialogSeam::shownTexts().first().contains(QStringLiteral("无此字段")));
        QCOMPARE(s->model()->rowCount(), 2);
    }

    void textFilterWithEmptyValueHidesNulls() {
        m_db->exec(QStringLiteral("update {车辆信息} set {车辆描述} = ? where {车牌号码} = ?"),
                   {QStringLiteral("新车"), QStringLiteral("京A00001")});
        m_db->exec(QStringLiteral("update {车辆信息} set {车辆描述} = ? where {车牌号码} = ?"),
                   {QString(""), QStringLiteral("京B00002")});
        m_db->exec(QStringLiteral("update {车辆信息} set {车辆描述} = NULL where {车牌号码} = ?"),
                   {QStringLiteral("京A00003")});
        auto s = open(QStringLiteral("frm汽车Manage"));
        child<QComboBox>(*s, "Combo1")->setEditText(QStringLiteral("车辆描述"));
        child<QPushButton>(*s, "cmdFilter")->click();
        QCOMPARE(columnTexts(*s, QStringLiteral("车牌号码")),
                 (QStringList{"京A00001", "京B00002"}));
    }

    void dateTimeFilterByShownPrefix() {
        auto s = open(QStringLiteral("frm租车Manage"));
        child<QComboBox>(*s, "Combo1")->setEditText(QStringLiteral("租车时间"));
        child<QLineEdit>(*s, "Text1")->setText(QStringLiteral("2026-12"));
        child<QPushButton>(*s, "cmdFilter")->click();
        QCOMPARE(columnTexts(*s, QStringLiteral("合同编号")), QStringList{"C1"});
        QCOMPARE(columnTexts(*s, QStringLiteral("租车时间")), QStringList{"2026-12-24 09:00:00"});

        // Another way of writing a date is read as that date; what is no date is asked again
        // and the list stays as it was.
        child<QPushButton>(*s, "cmdBack")->click();
        QTRY_VERIFY(child<QPushButton>(*s, "cmdFilter")->isEnabled());
        child<QLineEdit>(*s, "Text1")->setText(QStringLiteral("2026/12/24"));
        child<QPushButton>(*s, "cmdFilter")->click();
        QCOMPARE(columnTexts(*s, QStringLiteral("合同编号")), QStringList{"C1"});
        child<QLineEdit>(*s, "Text1")->setText(QStringLiteral("2026年12月"));
        child<QPushButton>(*s, "cmdFilter")->click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{"请按 2026-12-24 的格式输入日期"});
        QCOMPARE(columnTexts(*s, QStringLiteral("合同编号")), QStringList{"C1"});
    }

    void headerClicksAlternateAcrossColumns() {
        auto s = open(QStringLiteral("frm汽车Manage"));
        auto* chooser = child<QComboBox>(*s, "Combo1");
        auto* print = child<QPushButton>(*s, "cmdPrint");
        const int plate = s->model()->columnIndex(QStringLiteral("车牌号码"));
        const int deposit = s->model()->columnIndex(QStringLiteral("押金"));
        QCOMPARE(s->sortState(), QString());

        clickHeader(s->grid(), plate);
        QCOMPARE(print->property("Tag").toString(), QStringLiteral("排序-升"));
        QCOMPARE(chooser->currentText(), QStringLiteral("车牌号码"));
        QCOMPARE(columnTexts(*s, QStringLiteral("车牌号码")),
                 (QStringList{"京A00001", "京A00003", "京B00002"}));

        // The next click flips the direction, whichever column it is on.
        clickHeader(s->grid(), deposit);
        QCOMPARE(s->sortState(), QStringLiteral("排序-降"));
        QCOMPARE(chooser->currentText(), QStringLiteral("押金"));
        QCOMPARE(columnTexts(*s, QStringLiteral("押金")), (QStringList{"3000", "2500", "2000"}));

        // A filter keeps the sort.
        child<QLineEdit>(*s, "Text1")->setText(QStringLiteral("20"));
        chooser->setEditText(QStringLiteral("超时费用"));
        child<QPushButton>(*s, "cmdFilter")->click();
        QCOMPARE(columnTexts(*s, QStringLiteral("押金")), (QStringList{"3000", "2500", "2000"}));

        // Back reloads unfiltered and unsorted, but the direction is remembered.
        child<QPushButton>(*s, "cmdBack")->click();
        QVERIFY(waitLoaded(*s));
        QCOMPARE(s->sortState(), QStringLiteral("排序-降"));
        QCOMPARE(columnTexts(*s, QStringLiteral("押金")), (QStringList{"2000", "3000", "2500"}));
        QCOMPARE(s->grid()->horizontalHeader()->sortIndicatorSection(), -1);
        QCOMPARE(chooser->currentText(), QStringLiteral("超时费用"));
        QCOMPARE(child<QLineEdit>(*s, "Text1")->text(), QStringLiteral("20"));

        clickHeader(s->grid(), deposit);
        QCOMPARE(s->sortState(), QStringLiteral("排序-升"));
        QCOMPARE(columnTexts(*s, QStringLiteral("押金")), (QStringList{"2000", "2500", "3000"}));
        clickHeader(s->grid(), 0);
        QCOMPARE(s->sortState(), QStringLiteral("排序-降"));
        QCOMPARE(chooser->currentText(), QStringLiteral("ID"));
        QCOMPARE(columnTexts(*s, QStringLiteral("车牌号码")),
                 (QStringList{"京A00003", "京B00002", "京A00001"}));
    }

    void chooserFollowsTheCurrentColumn() {
        auto s = open(QStringLiteral("frm汽车Manage"));
        auto* chooser = child<QComboBox>(*s, "Combo1");
        clickCell(s->grid(), 1, 2);
        QCOMPARE(chooser->currentText(), QStringLiteral("车辆类型"));
        clickCell(s->grid(), 2, 0);
        QCOMPARE(chooser->currentText(), QStringLiteral("车辆类型"));
        // Moving the current cell by keyboard follows too.
        s->grid()->setFocus();
        QTest::keyClick(s->grid(), Qt::Key_Right);
        QCOMPARE(chooser->currentText(), QStringLiteral("车牌号码"));

        // A drop-down chooser follows as well; a value and Enter then filter on that column.
        auto ret = open(QStringLiteral("frm还车Manage"));
        auto* retChooser = child<QComboBox>(*ret, "Combo1");
        clickCell(ret->grid(), 0, 2);
        QCOMPARE(retChooser->currentText(), QStringLiteral("车牌ID"));
        auto* value = child<QLineEdit>(*ret, "Text1");
        value->setText(QStringLiteral("A00003"));
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(columnTexts(*ret, QStringLiteral("合同编号")), QStringList{"C2"});
    }

    void failingBaseQueryLeavesAUsableWindow() {
        ListScreen s({QStringLiteral("frmBroken"),
                      QStringLiteral("坏的列表"),
                      QStringLiteral("select * from {无此表}"),
                      {},
                      QStringLiteral("frm汽车Edit"),
                      ListScreenConfig::Layout::Standard});
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QVERIFY(waitLoaded(s));
        // The server's own words, naming what is missing (the loader reads on a connection of its
        // own, which may word it differently from the window's).
        QCOMPARE(DialogSeam::shownTexts().size(), 1);
        const QString driverText = DialogSeam::shownTexts().first();
        QVERIFY2(driverText.contains(QStringLiteral("无此表")), qPrintable(driverText));
        QCOMPARE(s.model()->rowCount(), 0);
        QCOMPARE(s.model()->columnCount(), 0);
        child<QComboBox>(s, "Combo1")->setEditText(QStringLiteral("ID"));
        s.findChild<QPushButton*>(QStringLiteral("cmdFilter"))->click();
        s.DG_HeadClick(0);
        s.DG_DblClick();
        s.findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
        QVERIFY(waitLoaded(s));
        QCOMPARE(DialogSeam::shownTexts().size(), 3);  // the reload reports again
        QCOMPARE(DialogSeam::shownTexts().last(), driverText);
        QVERIFY(s.isVisible());
    }

    void severalWindowsKeepTheirOwnRows() {
        auto a = open(QStringLiteral("frm汽车Manage"));
        auto b = open(QStringLiteral("frm汽车Manage"));
        child<QComboBox>(*a, "Combo1")->setEditText(QStringLiteral("车牌号码"));
        child<QLineEdit>(*a, "Text1")->setText(QStringLiteral("B"));
        child<QPushButton>(*a, "cmdFilter")->click();
        m_db->addCar(QStringLiteral("京C00004"));
        child<QPushButton>(*b, "cmdBack")->click();
        QVERIFY(waitLoaded(*b));
        QCOMPARE(a->model()->rowCount(), 1);
        QCOMPARE(b->model()->rowCount(), 4);
        QCOMPARE(a->sortState(), QString());
    }

    void closeEndsTheScreen() {
        QMdiArea area;
        auto* s =
            qobject_cast<ListScreen*>(ScreenRegistry::createList(QStringLiteral("frm汽车Manage")));
        QMdiSubWindow* sub = area.addSubWindow(s);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        area.show();
        sub->show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QPointer<QMdiSubWindow> guard(sub);
        s->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
        QTRY_VERIFY(guard.isNull());
    }
};

QTEST_MAIN(TestListScreen)
#include "TestListScreen.moc"
