#include <QComboBox>
#include <QAction>
#include <QDialog>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTimer>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtTest>

#include "data/Database.h"
#include "desk/DeskFixture.h"
#include "gui/desk/DeskChart.h"
#include "gui/desk/DeskWindow.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Screens.h"
#include "gui/support/Controls.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "rental/RentalService.h"
#include "support/TestSupport.h"

using controls::find;

namespace {

QString labelText(QWidget* w, const char* name) {
    return find<QLabel>(w, name)->text();
}

QStringList row(QTableWidget* list, int r) {
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c) cells << list->item(r, c)->text();
    return cells;
}

QStringList column(QTableWidget* list, int c) {
    QStringList cells;
    for (int r = 0; r < list->rowCount(); ++r) cells << list->item(r, c)->text();
    return cells;
}

bool rowIsRed(QTableWidget* list, int r) {
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->item(r, c)->foreground().color() != QColor(Qt::red)) return false;
    return true;
}

// Stands for another desk: a write the program's own signal does not announce.
void returnBehindTheProgramsBack(TestDatabase& db, qint64 id) {
    QVERIFY(db.exec(QStringLiteral("update {汽车租赁信息} set {合同状态} = ? where {ID} = ?"),
                    {QStringLiteral("归还"), id}));
}

}  // namespace

class TestDeskWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<DeskFixture> m_shop;

    std::unique_ptr<DeskWindow> openDesk() {
        auto w = std::make_unique<DeskWindow>();
        w->setClock([] { return DeskFixture::now(); });
        w->refresh();
        w->show();
        return w;
    }

    // The home screen as the program opens it, in a main window of `size`.
    static DeskWindow* deskIn(MainWindow& main, const QSize& size) {
        main.resize(size);
        main.show();
        if (!QTest::qWaitForWindowExposed(&main)) return nullptr;
        main.showDesk();
        auto* desk = main.findChild<DeskWindow*>();
        if (desk) desk->setClock([] { return DeskFixture::now(); });
        return desk;
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerAllScreens();
    }
    void init() {
        m_shop = std::make_unique<DeskFixture>();
        DialogSeam::clear();
    }
    void cleanup() { m_shop.reset(); }

    void figuresAndListsOfTheDay() {
        const auto w = openDesk();
        QCOMPARE(w->objectName(), QStringLiteral("frm今日业务"));
        QCOMPARE(w->windowTitle(), QStringLiteral("今日业务"));
        QCOMPARE(labelText(w.get(), "lblFree"), QStringLiteral("2"));
        QCOMPARE(labelText(w.get(), "lblInUse"), QStringLiteral("4"));
        QCOMPARE(labelText(w.get(), "lblRepair"), QStringLiteral("1"));
        QCOMPARE(labelText(w.get(), "lblDeposit"), QStringLiteral("11600.09"));
        QVERIFY(find<QLabel>(w.get(), "lblFree")->font().pointSizeF() >
                2 * find<QLabel>(w.get(), "lblStatus")->font().pointSizeF());

        auto* today = find<QTableWidget>(w.get(), "lstDueToday");
        QCOMPARE(today->rowCount(), 2);
        QCOMPARE(row(today, 0), (QStringList{"逾期", "C", "京A00003", "卡罗拉", "张三",
                                             "13800000000", "2026-03-18 15:29", "1", "18.00"}));
        QCOMPARE(row(today, 1), (QStringList{"待还", "A", "京A00001", "帕萨特", "张三",
                                             "13800000000", "2026-03-18 23:59", "", ""}));
        QVERIFY(rowIsRed(today, 0));
        QVERIFY(!rowIsRed(today, 1));

        auto* overdue = find<QTableWidget>(w.get(), "lstOverdue");
        QCOMPARE(column(overdue, 1), (QStringList{"D", "H", "C"}));
        QCOMPARE(row(overdue, 0),
                 (QStringList{"逾期", "D", "京A00004", "凯美瑞", "李四", "13912345678",
                              "2026-03-16 10:00", "54", "1620.00"}));
        QCOMPARE(column(overdue, 7), (QStringList{"54", "24", "1"}));
        QCOMPARE(column(overdue, 8), (QStringList{"1620.00", "", "18.00"}));
        for (int r = 0; r < overdue->rowCount(); ++r) QVERIFY(rowIsRed(overdue, r));
        QCOMPARE(column(overdue, 0), (QStringList{"逾期", "逾期", "逾期"}));
    }

    void chartOfTheLastThirtyDays() {
        const auto w = openDesk();
        QChart* chart = find<DeskChart>(w.get(), "chartDays")->chart();
        QStringList titles;
        for (QAbstractAxis* axis : chart->axes()) titles << axis->titleText();
        titles.sort();
        QCOMPARE(titles, (QStringList{"日期", "租车数(单)", "营业额(元)"}));

        auto* dates = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(dates);
        // Day numbers, the title naming the months; February's short month makes 17 and 18
        // come twice, and an axis takes each label once.
        QCOMPARE(dates->count(), 30);
        QCOMPARE(dates->at(0), QStringLiteral("17"));
        QCOMPARE(dates->at(11), QStringLiteral("28"));
        QCOMPARE(dates->at(12), QStringLiteral("1"));
        QCOMPARE(dates->at(28), QStringLiteral("3/17"));
        QCOMPARE(dates->at(29), QStringLiteral("3/18"));
        QCOMPARE(chart->title(), QStringLiteral("近30天租车与营业额(2026-02-17 至 2026-03-18)"));

        QBarSeries* bars = nullptr;
        QLineSeries* revenue = nullptr;
        for (QAbstractSeries* s : chart->series()) {
            if (auto* b = qobject_cast<QBarSeries*>(s)) bars = b;
            if (auto* l = qobject_cast<QLineSeries*>(s)) revenue = l;
        }
        QVERIFY(bars && revenue);
        QBarSet* rentals = bars->barSets().value(0);
        QCOMPARE(rentals->count(), 30);
        QCOMPARE(rentals->at(0), 1.0);   // 02-17
        QCOMPARE(rentals->at(28), 2.0);  // 03-17
        QCOMPARE(revenue->count(), 30);
        QCOMPARE(revenue->at(27).y(), 263.63);  // 03-16
        QCOMPARE(revenue->at(29).y(), 1000.05);
        QCOMPARE(revenue->at(1).y(), 0.0);
    }

    // The program's own writes show at once; another desk's on the next minute's refresh.
    void upToDateWithoutAManualReload() {
        const auto w = openDesk();
        auto* overdue = find<QTableWidget>(w.get(), "lstOverdue");
        ReturnRecord back;
        back.paymentMethod = QStringLiteral("现金");
        back.pickUp = DeskFixture::at(3, 14, 10, 0);
        back.plannedReturn = DeskFixture::at(3, 16, 10, 0);
        back.actualReturn = DeskFixture::at(3, 18, 15, 0);
        // Saturday to Wednesday: two weekend days and two others.
        back.actualCharge = testsupport::yuan(1000);
        QVERIFY(RentalService(m_shop->db->db()).returnCar(testsupport::kManager, m_shop->d, back));
        QCOMPARE(column(overdue, 1), (QStringList{"H", "C"}));
        QCOMPARE(labelText(w.get(), "lblFree"), QStringLiteral("3"));

        auto* timer = w->findChild<QTimer*>(QStringLiteral("tmrRefresh"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 60 * 1000);
        returnBehindTheProgramsBack(*m_shop->db, m_shop->h);
        QCOMPARE(overdue->rowCount(), 2);
        timer->setInterval(10);
        QTRY_COMPARE(column(overdue, 1), (QStringList{"C"}));
    }

    void aFailureIsToldOnceAndTheFiguresStay() {
        const auto w = openDesk();
        QVERIFY(m_shop->db->dropTable(QStringLiteral("车辆信息")));
        w->refresh();
        w->refresh();
        QCOMPARE(DialogSeam::shown().size(), 1);
        QVERIFY(labelText(w.get(), "lblStatus").startsWith(QStringLiteral("未能刷新:")));
        QCOMPARE(labelText(w.get(), "lblInUse"), QStringLiteral("4"));
    }

    void aRowOpensTheReturnWindowForItsContract_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("Enter") << true;
        QTest::newRow("double-click") << false;
    }
    void aRowOpensTheReturnWindowForItsContract() {
        QFETCH(bool, byKeyboard);
        const auto w = openDesk();
        auto* overdue = find<QTableWidget>(w.get(), "lstOverdue");
        QString opened;
        std::optional<qint64> id;
        testsupport::whenModalShown([&](QWidget* dialog) {
            opened = dialog->objectName();
            id = recordIdOf(dialog);
            static_cast<QDialog*>(dialog)->reject();
        });
        overdue->setFocus();
        overdue->setCurrentCell(1, 2);
        if (byKeyboard) {
            QTest::keyClick(overdue, Qt::Key_Return);
        } else {
            const QRect cell = overdue->visualItemRect(overdue->item(1, 2));
            QTest::mouseClick(overdue->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(overdue->viewport(), Qt::LeftButton, {}, cell.center());
        }
        QTRY_COMPARE(opened, QStringLiteral("frm还车"));
        QCOMPARE(id, std::optional<qint64>(m_shop->h));
    }

    // Every car's 年检 ended yesterday and every customer's licence ends today: the reminders
    // list them, their counts stand among the figures, and a row opens its car's or customer's
    // editor.
    void remindersOpenTheirCarOrCustomer_data() {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("car, Enter") << false << true;
        QTest::newRow("car, double-click") << false << false;
        QTest::newRow("customer, Enter") << true << true;
        QTest::newRow("customer, double-click") << true << false;
    }
    void remindersOpenTheirCarOrCustomer() {
        QFETCH(bool, customer);
        QFETCH(bool, byKeyboard);
        const QDate today = DeskFixture::now().date();
        QVERIFY(m_shop->db->exec(QStringLiteral("update {车辆信息} set {年检到期日} = ?"),
                                 {today.addDays(-1).toString(Qt::ISODate)}));
        QVERIFY(m_shop->db->exec(QStringLiteral("update {客户信息} set {驾驶证有效期至} = ?"),
                                 {today.toString(Qt::ISODate)}));
        const auto w = openDesk();
        const int cars =
            m_shop->db->scalar(QStringLiteral("select count(*) from {车辆信息}")).toInt();
        QCOMPARE(labelText(w.get(), "lblPapersDue"), QString::number(cars));
        QVERIFY(labelText(w.get(), "lblLicencesDue").toInt() > 0);
        QCOMPARE(labelText(w.get(), "lblServicesDue"), QStringLiteral("0"));
        auto* reminders = find<QTableWidget>(w.get(), "lstReminders");
        int target = -1;
        for (int r = 0; r < reminders->rowCount() && target < 0; ++r) {
            if ((reminders->item(r, 0)->text() == QStringLiteral("驾驶证到期")) == customer)
                target = r;
        }
        QVERIFY(target >= 0);
        QCOMPARE(reminders->item(target, 2)->text(),
                 (customer ? today : today.addDays(-1)).toString(Qt::ISODate));
        QString opened;
        std::optional<qint64> id;
        testsupport::whenModalShown([&](QWidget* dialog) {
            opened = dialog->objectName();
            id = recordIdOf(dialog);
            static_cast<QDialog*>(dialog)->reject();
        });
        reminders->setFocus();
        reminders->setCurrentCell(target, 1);
        if (byKeyboard) {
            QTest::keyClick(reminders, Qt::Key_Return);
        } else {
            const QRect cell = reminders->visualItemRect(reminders->item(target, 1));
            QTest::mouseClick(reminders->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(reminders->viewport(), Qt::LeftButton, {}, cell.center());
        }
        QTRY_COMPARE(opened,
                     customer ? QStringLiteral("frm客户信息Edit") : QStringLiteral("frm汽车Edit"));
        const QString subject = reminders->item(target, 1)->text();
        const QVariant expected =
            customer ? m_shop->db->scalar(
                           QStringLiteral("select {ID} from {viw客户信息} where {客户信息} = ?"),
                           {subject})
                     : m_shop->db->scalar(
                           QStringLiteral("select {ID} from {车辆信息} where {车牌号码} = ?"),
                           {subject});
        QCOMPARE(id, std::optional<qint64>(expected.toLongLong()));
    }

    void inTheMainWindowBehindTheOthers() {
        MainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QMdiArea* area = main.mdiArea();
        main.showDesk();
        QCOMPARE(area->subWindowList().size(), 1);
        QMdiSubWindow* deskFrame = area->subWindowList().first();
        auto* desk = qobject_cast<DeskWindow*>(deskFrame->widget());
        QVERIFY(desk);
        QCOMPARE(deskFrame->size(), area->viewport()->size());
        desk->setClock([] { return DeskFixture::now(); });

        QWidget* list = main.showList(QStringLiteral("frm租车Manage"));
        QMdiSubWindow* listFrame = qobject_cast<QMdiSubWindow*>(list->parentWidget());
        auto stackedBelow = [&] {
            const QObjectList stack = area->viewport()->children();
            return stack.indexOf(deskFrame) < stack.indexOf(listFrame);
        };
        QVERIFY(stackedBelow());

        // Coming to the front reads the figures again, and the desk still stays behind.
        returnBehindTheProgramsBack(*m_shop->db, m_shop->d);
        QSignalSpy refreshed(desk, &DeskWindow::refreshed);
        area->setActiveSubWindow(deskFrame);
        QTRY_VERIFY(refreshed.count() >= 1);
        QCOMPARE(column(find<QTableWidget>(desk, "lstOverdue"), 1), (QStringList{"H", "C"}));
        QVERIFY(stackedBelow());

        // Ctrl+T brings a closed home screen back, once.
        deskFrame->close();
        QTRY_COMPARE(area->subWindowList().size(), 1);
        main.activateWindow();
        QTest::keyClick(&main, Qt::Key_T, Qt::ControlModifier);
        QTRY_COMPARE(area->subWindowList().size(), 2);
        main.findChild<QAction*>(QStringLiteral("mnuDesk"))->trigger();
        QCOMPARE(area->subWindowList().size(), 2);
        QVERIFY(main.findChild<DeskWindow*>());
    }

    // "超时费用" reaches the list's right edge as the program starts and after every refresh;
    // hours and amounts stand right-aligned, as numbers do in the lists.
    void lastColumnFillsAndNumbersAlignRight() {
        MainWindow main;
        DeskWindow* desk = deskIn(main, QSize(1280, 800));
        QVERIFY(desk);
        const QList<QTableWidget*> lists = {find<QTableWidget>(desk, "lstDueToday"),
                                            find<QTableWidget>(desk, "lstOverdue")};
        auto reachesTheEdge = [](QTableWidget* list) {
            QHeaderView* header = list->horizontalHeader();
            const int last = list->columnCount() - 1;
            // A list wider than its window scrolls; its last column then ends past the edge.
            return header->sectionViewportPosition(last) + header->sectionSize(last) >=
                       list->viewport()->width() &&
                   header->sectionSize(last) >= header->sectionSizeHint(last);
        };
        for (int pass = 0; pass < 3; ++pass) {
            desk->refresh();
            for (QTableWidget* list : lists) {
                QTRY_VERIFY2(reachesTheEdge(list), qPrintable(list->objectName()));
                for (int r = 0; r < list->rowCount(); ++r) {
                    for (int c : {7, 8})
                        QCOMPARE(Qt::Alignment(list->item(r, c)->textAlignment()) &
                                     Qt::AlignHorizontal_Mask,
                                 Qt::AlignRight);
                    QCOMPARE(Qt::Alignment(list->item(r, 1)->textAlignment()) & Qt::AlignRight,
                             Qt::Alignment());
                }
            }
        }
    }

    // The home screen fills the main window; on a laptop's screen both axis titles of the chart
    // still read whole, inside the chart.
    void chartAxisTitlesReadWhole_data() {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x768") << QSize(1024, 768);
    }
    void chartAxisTitlesReadWhole() {
        QFETCH(QSize, screen);
        MainWindow main;
        DeskWindow* desk = deskIn(main, screen);
        QVERIFY(desk);
        desk->refresh();
        auto* view = find<DeskChart>(desk, "chartDays");
        QTRY_VERIFY(view->isVisible() && view->width() > screen.width() / 2);
        view->grab();  // lays the chart out at its size, as a paint does

        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        QStringList titles;
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || text->rotation() == 0 || !text->isVisible()) continue;
            titles << text->toPlainText();
            QVERIFY2(shown.contains(text->sceneBoundingRect()), qPrintable(text->toPlainText()));
        }
        titles.sort();
        QCOMPARE(titles, (QStringList{"租车数(单)", "营业额(元)"}));
    }
};

QTEST_MAIN(TestDeskWindow)
#include "TestDeskWindow.moc"
