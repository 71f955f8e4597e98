#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "gui/booking/FleetCalendarModel.h"
#include "gui/booking/FleetCalendarWindow.h"
#include "gui/browse/UsrCombo.h"
#include "gui/shell/Screens.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "reports/ReportsFixture.h"

using Kind = FleetSchedule::Bar::Kind;
Q_DECLARE_METATYPE(Kind)

namespace {

// The shop of the reports, with one open booking of 京B00004 (03-22 09:00 to 03-24 18:00) and a
// cancelled one that shows nowhere.
struct CalendarShop : ReportsFixture {
    qint64 booking = 0;
    CalendarShop() {
        booking = book("预订", at(3, 22, 9), at(3, 24, 18));
        book("取消", at(3, 27, 9), at(3, 28, 9));
    }
    qint64 book(const char* state, const QDateTime& from, const QDateTime& to) {
        return db->insert(QStringLiteral("预订信息"),
                          {{QStringLiteral("车牌ID"), QStringLiteral("京B00004")},
                           {QStringLiteral("客户ID"), zhang()},
                           {QStringLiteral("租车时间"), from},
                           {QStringLiteral("还车时间"), to},
                           {QStringLiteral("预订状态"), QString::fromUtf8(state)}});
    }
};

// Two weeks from today (03-20), read.
std::unique_ptr<FleetCalendarWindow> openCalendar() {
    auto w = std::make_unique<FleetCalendarWindow>();
    w->setClock([] { return ReportsFixture::now(); });
    w->show();
    QSignalSpy read(w.get(), &FleetCalendarWindow::refreshed);
    w->refresh();
    if (!read.wait(30000)) return nullptr;
    return w;
}

QTableView* gridOf(QWidget* w) {
    return w->findChild<QTableView*>(QStringLiteral("grdSchedule"));
}

}  // namespace

class TestFleetCalendar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerAllScreens();
    }
    void init() { DialogSeam::clear(); }

    void barsInTheirCellsAndColours_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");  // -1: a free day
        QTest::addColumn<QString>("tip");
        // Columns from 03-20; cars by plate.
        QTest::newRow("out over the period's end") << 0 << 13 << "O2" << int(Kind::Out)
                                                   << "出租 合同 O2\n客户 张三 110101199001011234\n"
                                                      "2026-03-20 08:00 至 2026-04-02 08:00";
        QTest::newRow("returned, the longer bar wins the day")
            << 0 << 11 << "O2" << int(Kind::Out) << "";
        QTest::newRow("overdue runs on to now")
            << 1 << 0 << "O1" << int(Kind::Overdue) << "2026-03-15 12:00 至 2026-03-20 12:00";
        QTest::newRow("after now it is free") << 1 << 1 << "" << -1 << "";
        QTest::newRow("repair from now") << 2 << 0 << "" << int(Kind::Repair) << "维修";
        QTest::newRow("repair to its last day") << 2 << 2 << "" << int(Kind::Repair) << "";
        QTest::newRow("after the repair") << 2 << 3 << "" << -1 << "";
        QTest::newRow("booking") << 3 << 3 << "BOOKING" << int(Kind::Booking) << "预订 预订号 ";
        QTest::newRow("a cancelled booking is gone") << 3 << 7 << "" << -1 << "";
        QTest::newRow("one minute late is overdue") << 4 << 0 << "O3" << int(Kind::Overdue) << "";
    }
    void barsInTheirCellsAndColours() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, tip);
        CalendarShop shop;
        const auto w = openCalendar();
        QVERIFY(w);
        const FleetCalendarModel* m = w->model();
        QAbstractItemModelTester tester(const_cast<FleetCalendarModel*>(m));
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->columnCount(), 14);
        QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("03-20 五"));
        QCOMPARE(m->headerData(3, Qt::Vertical, Qt::DisplayRole).toString(),
                 QStringLiteral("京B00004 捷达"));
        if (text == QLatin1String("BOOKING")) text = QString::number(shop.booking);
        const QModelIndex cell = m->index(row, column);
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
        if (kind < 0) {
            QVERIFY(!cell.data(Qt::BackgroundRole).isValid());
        } else {
            QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(),
                     FleetCalendarModel::colourOf(Kind(kind)));
            QVERIFY2(cell.data(Qt::ToolTipRole).toString().contains(tip),
                     qPrintable(cell.data(Qt::ToolTipRole).toString()));
        }
    }

    void coloursApart() {
        QSet<QRgb> colours;
        for (Kind k : {Kind::Out, Kind::Returned, Kind::Overdue, Kind::Booking, Kind::Repair})
            colours.insert(FleetCalendarModel::colourOf(k).rgb());
        QCOMPARE(colours.size(), 5);
        QCOMPARE(FleetCalendarModel::colourOf(Kind::Overdue).red(), 0xd9);
        QCOMPARE(FleetCalendarModel::colourOf(Kind::Repair).saturation(), 0);
    }

    void keysMoveTheDays() {
        CalendarShop shop;
        const auto w = openCalendar();
        QVERIFY(w);
        QTableView* grid = gridOf(w.get());
        grid->setFocus();
        grid->setCurrentIndex(w->model()->index(1, 0));
        auto press = [&](Qt::Key key, const QDate& first) {
            QSignalSpy read(w.get(), &FleetCalendarWindow::refreshed);
            QTest::keyClick(grid, key);
            QVERIFY(read.wait(30000));
            QCOMPARE(w->firstDay(), first);
            QCOMPARE(w->model()->firstDay(), first);
        };
        auto at = [&](int row, int column) {
            return grid->currentIndex() == w->model()->index(row, column);
        };
        press(Qt::Key_PageDown, QDate(2026, 4, 3));
        QVERIFY(at(1, 0));  // the same car and column, two weeks on
        press(Qt::Key_PageUp, QDate(2026, 3, 20));
        press(Qt::Key_Left, QDate(2026, 3, 19));  // past the first column: a day back
        QVERIFY(at(1, 0));
        QTest::keyClick(grid, Qt::Key_Right);  // inside the days: the cell moves
        QVERIFY(at(1, 1));
        QTest::keyClick(grid, Qt::Key_Left);
        QVERIFY(at(1, 0));
        QTest::keyClick(grid, Qt::Key_Down);  // up and down: another car, the same days
        QVERIFY(at(2, 0));
        QTest::keyClick(grid, Qt::Key_Up);
        QTest::keyClick(grid, Qt::Key_Up);
        QVERIFY(at(0, 0));
        QCOMPARE(w->firstDay(), QDate(2026, 3, 19));
        grid->setCurrentIndex(w->model()->index(0, 13));
        press(Qt::Key_Right, QDate(2026, 3, 20));
        QVERIFY(at(0, 13));

        QSignalSpy read(w.get(), &FleetCalendarWindow::refreshed);
        w->findChild<QComboBox*>(QStringLiteral("cboSpan"))->setCurrentIndex(2);
        QVERIFY(read.wait(30000));
        QCOMPARE(w->model()->columnCount(), 31);
        press(Qt::Key_PageDown, QDate(2026, 4, 20));  // by the span shown
        press(Qt::Key_PageUp, QDate(2026, 3, 20));
    }

    void filterByPlateNameAndStatus() {
        CalendarShop shop;
        const auto w = openCalendar();
        QVERIFY(w);
        QSignalSpy read(w.get(), &FleetCalendarWindow::refreshed);
        w->findChild<QComboBox*>(QStringLiteral("cboStatus"))
            ->setCurrentText(QStringLiteral("维修"));
        QVERIFY(read.wait(30000));
        QCOMPARE(w->model()->rowCount(), 1);
        QCOMPARE(w->model()->cars().first().plate, QStringLiteral("京B00003"));
        w->findChild<QComboBox*>(QStringLiteral("cboStatus"))->setCurrentIndex(0);
        QVERIFY(read.wait(30000));
        auto* filter = w->findChild<QLineEdit*>(QStringLiteral("txtFilter"));
        QTest::keyClicks(filter, QStringLiteral("0005"));
        QTRY_COMPARE(w->model()->rowCount(), 1);
        QCOMPARE(w->model()->cars().first().plate, QStringLiteral("京B00005"));
        filter->setText(QStringLiteral("雅阁"));  // as an input method commits it
        QTRY_COMPARE(w->model()->cars().value(0).plate, QStringLiteral("京B00002"));
        QCOMPARE(w->model()->rowCount(), 1);
        filter->setText(QStringLiteral("%"));  // no wildcard: no car has it
        QTRY_COMPARE(w->model()->rowCount(), 0);
    }

    // A span being chosen with Shift stays where it is at either edge: moving the days would
    // drop it.
    void shiftAtTheEdgeKeepsTheSpan_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("edge");
        QTest::newRow("last day") << 12 << int(Qt::Key_Right) << 13;
        QTest::newRow("first day") << 1 << int(Qt::Key_Left) << 0;
    }
    void shiftAtTheEdgeKeepsTheSpan() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, edge);
        CalendarShop shop;
        const auto w = openCalendar();
        QVERIFY(w);
        QTableView* grid = gridOf(w.get());
        grid->setFocus();
        grid->setCurrentIndex(w->model()->index(3, from));
        QSignalSpy read(w.get(), &FleetCalendarWindow::refreshed);
        QTest::keyClick(grid, Qt::Key(key), Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key(key), Qt::ShiftModifier);  // at the edge already
        QVERIFY(!read.wait(200));
        QCOMPARE(w->firstDay(), QDate(2026, 3, 20));
        QCOMPARE(grid->currentIndex(), w->model()->index(3, edge));
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 2);
    }

    void doubleClickOpensItsRecord_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("key");  // the contract's number, the car's plate; "" a booking
        QTest::addColumn<QString>("field");
        // Columns from 03-20; cars by plate.
        QTest::newRow("a contract out") << 0 << 13 << screens::kRentalEditor << "O2"
                                        << "Text2";
        QTest::newRow("an overdue contract") << 1 << 0 << screens::kRentalEditor << "O1"
                                             << "Text2";
        QTest::newRow("a booking") << 3 << 3 << screens::kBookingEditor << ""
                                   << "lblState";
        QTest::newRow("a repair: its car") << 2 << 0 << screens::kCarEditor << "京B00003"
                                           << "Text2";
        QTest::newRow("a free day: its car") << 3 << 5 << screens::kCarEditor << "京B00004"
                                             << "Text2";
    }
    void doubleClickOpensItsRecord() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, screen);
        QFETCH(QString, key);
        QFETCH(QString, field);
        CalendarShop shop;
        qint64 id = shop.booking;
        QString shows = QStringLiteral("预订号 %1").arg(id);
        if (screen == screens::kRentalEditor) {
            id =
                shop.db
                    ->scalar(QStringLiteral("select {ID} from {汽车租赁信息} where {合同编号} = ?"),
                             {key})
                    .toLongLong();
            shows = key;
        } else if (screen == screens::kCarEditor) {
            id = shop.db
                     ->scalar(QStringLiteral("select {ID} from {车辆信息} where {车牌号码} = ?"),
                              {key})
                     .toLongLong();
            shows = key;
        }
        QVERIFY(id > 0);
        const auto w = openCalendar();
        QVERIFY(w);
        QTableView* grid = gridOf(w.get());
        QString opened, text;
        std::optional<qint64> record;
        testsupport::whenModalShown([&](QWidget* editor) {
            opened = editor->objectName();
            record = recordIdOf(editor);
            if (QWidget* f = editor->findChild<QWidget*>(field))
                text = f->property("text").toString();
            static_cast<QDialog*>(editor)->reject();
        });
        QSignalSpy read(w.get(), &FleetCalendarWindow::refreshed);
        const QPoint cell = grid->visualRect(w->model()->index(row, column)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(opened, screen);
        QCOMPARE(record, std::optional<qint64>(id));
        QVERIFY2(text.contains(shows), qPrintable(text));
        QVERIFY(read.wait(30000));  // read again once the editor has closed
        QVERIFY(DialogSeam::shown().isEmpty());
    }

    void enterOnAFreeSpanBooksIt() {
        CalendarShop shop;
        const auto w = openCalendar();
        QVERIFY(w);
        QTableView* grid = gridOf(w.get());
        grid->setFocus();
        // 京B00004 is free on 03-25 and 03-26.
        grid->setCurrentIndex(w->model()->index(3, 5));
        QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 2);
        bool saw = false;
        testsupport::whenModalShown([&](QWidget* editor) {
            saw = editor->objectName() == screens::kBookingEditor;
            QCOMPARE(editor->findChild<UsrCombo*>(QStringLiteral("cboCar"))->text(),
                     QStringLiteral("京B00004"));
            QCOMPARE(editor->findChild<QDateTimeEdit*>(QStringLiteral("dtStart"))->dateTime(),
                     ReportsFixture::at(3, 25, 0));
            QCOMPARE(editor->findChild<QDateTimeEdit*>(QStringLiteral("dtEnd"))->dateTime(),
                     ReportsFixture::at(3, 27, 0));
            editor->findChild<UsrCombo*>(QStringLiteral("cboCustomer"))
                ->setText(ReportsFixture::li());
            editor->findChild<UsrCombo*>(QStringLiteral("cboMode"))
                ->setText(QStringLiteral("日租"));
            editor->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
            if (editor->isVisible()) static_cast<QDialog*>(editor)->reject();  // refused: told
        });
        QSignalSpy read(w.get(), &FleetCalendarWindow::refreshed);
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(saw);
        QCOMPARE(DialogSeam::shownTexts().size(), 1);  // 预订成功
        QVERIFY(read.wait(30000));
        QCOMPARE(
            shop.db
                ->scalar(QStringLiteral("select count(*) from {预订信息} where {车牌ID} = ? "
                                        "and {预订状态} = ? and {客户ID} = ?"),
                         {QStringLiteral("京B00004"), QStringLiteral("预订"), ReportsFixture::li()})
                .toInt(),
            1);
        QCOMPARE(w->model()->index(3, 5).data().toString(),
                 w->model()->index(3, 6).data().toString());
        QCOMPARE(w->model()->index(3, 5).data(Qt::BackgroundRole).value<QColor>(),
                 FleetCalendarModel::colourOf(Kind::Booking));
    }

    void enterOnABusySpanIsRefused() {
        CalendarShop shop;
        const auto w = openCalendar();
        QVERIFY(w);
        QTableView* grid = gridOf(w.get());
        grid->setFocus();
        grid->setCurrentIndex(w->model()->index(3, 1));
        QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);  // 03-22 is booked
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("请选择一辆车空闲的日期!")});
    }
};

QTEST_MAIN(TestFleetCalendar)
#include "TestFleetCalendar.moc"
