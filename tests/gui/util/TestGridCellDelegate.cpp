#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include "gui/support/GuiTestSupport.h"
#include "gui/util/GridCellDelegate.h"

namespace {

// Where a cell's text is inked: the box of the pixels that differ from the cell's background.
struct Ink {
    QRect box;
    QRgb background = 0;
};

Ink inkOf(QTableView& grid, const QModelIndex& index) {
    grid.selectionModel()->clearCurrentIndex();  // its focus frame would fill the whole cell
    grid.viewport()->repaint();
    const QImage image = grid.viewport()->grab().toImage();
    // Inside the grid lines, which both delegates leave to the view.
    const QRect cell = grid.visualRect(index).adjusted(1, 1, -2, -2);
    Ink ink;
    ink.background = image.pixel(cell.topLeft());
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (image.pixel(x, y) != ink.background) ink.box |= QRect(x, y, 1, 1);
    return ink;
}

bool closeTo(const QRect& a, const QRect& b) {
    return qAbs(a.left() - b.left()) <= 1 && qAbs(a.right() - b.right()) <= 1 &&
           qAbs(a.top() - b.top()) <= 1 && qAbs(a.bottom() - b.bottom()) <= 1;
}

}  // namespace

class TestGridCellDelegate : public QObject {
    Q_OBJECT

    QStandardItemModel m_model{1, 1};
    QTableView m_grid;
    QStyledItemDelegate m_standard;

    Ink standardInk() {
        m_grid.setItemDelegate(&m_standard);
        return inkOf(m_grid, m_model.index(0, 0));
    }
    Ink ownInk(GridCellDelegate& own) {
        m_grid.setItemDelegate(&own);
        const Ink ink = inkOf(m_grid, m_model.index(0, 0));
        m_grid.setItemDelegate(&m_standard);
        return ink;
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        m_grid.setModel(&m_model);
        m_grid.verticalHeader()->setDefaultSectionSize(m_grid.fontMetrics().height() + 6);
        m_grid.resize(400, 120);
        m_grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_grid));
    }

    // The text sits where the standard delegate puts it: alignment, a text cut to fit with
    // "…", a selected cell's colours.
    void paintsAsTheStandardDelegate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("selected");
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        const int right = int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("latin") << "Toyota Corolla" << left << 200 << false;
        QTest::newRow("chinese") << "丰田卡罗拉 京A12345" << left << 200 << false;
        QTest::newRow("number on the right") << "12345.5" << right << 200 << false;
        QTest::newRow("cut to fit") << "北京市朝阳区建国路八十八号院三号楼" << left << 90 << false;
        QTest::newRow("selected") << "客户1" << left << 200 << true;
    }
    void paintsAsTheStandardDelegate() {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(int, width);
        QFETCH(bool, selected);
        m_model.setData(m_model.index(0, 0), text);
        m_model.setData(m_model.index(0, 0), alignment, Qt::TextAlignmentRole);
        m_grid.setColumnWidth(0, width);
        m_grid.clearSelection();
        if (selected)
            m_grid.selectionModel()->select(m_model.index(0, 0), QItemSelectionModel::Select);
        GridCellDelegate own;
        const Ink expected = standardInk();
        const Ink shown = ownInk(own);
        QVERIFY(!expected.box.isEmpty());
        QCOMPARE(shown.background, expected.background);
        QVERIFY2(closeTo(shown.box, expected.box),
                 qPrintable(QStringLiteral("ink %1,%2-%3,%4, standard %5,%6-%7,%8")
                                .arg(shown.box.left())
                                .arg(shown.box.top())
                                .arg(shown.box.right())
                                .arg(shown.box.bottom())
                                .arg(expected.box.left())
                                .arg(expected.box.top())
                                .arg(expected.box.right())
                                .arg(expected.box.bottom())));
        m_grid.clearSelection();
    }

    // A text laid out once is not shown again after its cell changes, or its column narrows.
    void followsTheCellAndItsWidth() {
        GridCellDelegate own;
        m_model.setData(m_model.index(0, 0), int(Qt::AlignLeft | Qt::AlignVCenter),
                        Qt::TextAlignmentRole);
        m_grid.setColumnWidth(0, 300);
        m_model.setData(m_model.index(0, 0), QStringLiteral("北京市朝阳区建国路八十八号院"));
        const Ink wide = ownInk(own);
        QVERIFY(closeTo(wide.box, standardInk().box));

        m_grid.setColumnWidth(0, 80);
        const Ink narrow = ownInk(own);
        QVERIFY(narrow.box.right() < wide.box.right());
        QVERIFY(closeTo(narrow.box, standardInk().box));

        m_model.setData(m_model.index(0, 0), QStringLiteral("1"));
        const Ink changed = ownInk(own);
        QVERIFY(changed.box.width() < narrow.box.width());
        QVERIFY(closeTo(changed.box, standardInk().box));
    }

    // A column sized from the delegate fits its texts as the standard one measures them.
    void sizeHintFitsTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << "2026-12-24 18:30:00";
        QTest::newRow("identity number") << "110101199001011234";
        QTest::newRow("chinese") << "丰田卡罗拉 京A12345";
        QTest::newRow("mixed") << "Wang 王小明 (VIP)";
    }
    void sizeHintFitsTheText() {
        QFETCH(QString, text);
        m_model.setData(m_model.index(0, 0), text);
        GridCellDelegate own;
        QStyleOptionViewItem option;
        option.initFrom(&m_grid);
        option.widget = &m_grid;
        option.font = m_grid.font();
        option.fontMetrics = QFontMetrics(option.font);
        const int ours = own.sizeHint(option, m_model.index(0, 0)).width();
        const int theirs = m_standard.sizeHint(option, m_model.index(0, 0)).width();
        QVERIFY2(ours >= theirs - 1 && ours <= theirs + 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(ours).arg(theirs)));
    }
};

QTEST_MAIN(TestGridCellDelegate)
#include "TestGridCellDelegate.moc"
