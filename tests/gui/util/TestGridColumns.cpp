#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "gui/support/GuiTestSupport.h"
#include "gui/util/GridColumns.h"

class TestGridColumns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }

    void columnsFitHeaderAndRowsWithinALimit() {
        QStandardItemModel model(2, 4);
        model.setHorizontalHeaderLabels(
            {"租车时间", "身份证号", "备注", "一个很长很长的列标题名称"});
        model.setItem(0, 0, new QStandardItem("2026-12-24 18:30:00"));
        model.setItem(1, 1, new QStandardItem("110101199001011234"));
        model.setItem(0, 2, new QStandardItem(QString(400, QLatin1Char('x'))));
        model.setItem(0, 3, new QStandardItem("1"));
        QTableView grid;
        grid.setModel(&model);
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        fitColumnsToContents(&grid);

        const QFontMetrics metrics(grid.font());
        auto fits = [&](int column, const QString& text) {
            return grid.columnWidth(column) >= metrics.horizontalAdvance(text);
        };
        QVERIFY(fits(0, "2026-12-24 18:30:00"));
        QVERIFY(fits(1, "110101199001011234"));
        QVERIFY(fits(3, "一个很长很长的列标题名称"));
        // A long note is held back, and its neighbours stay on screen.
        QVERIFY(grid.columnWidth(2) < metrics.horizontalAdvance(QString(400, QLatin1Char('x'))));
        QVERIFY(grid.columnWidth(2) >= grid.columnWidth(1));
    }
};

QTEST_MAIN(TestGridColumns)
#include "TestGridColumns.moc"
