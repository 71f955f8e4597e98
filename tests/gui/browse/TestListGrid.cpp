#include <QAbstractTableModel>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "gui/browse/ListGrid.h"
#include "gui/support/GuiTestSupport.h"

namespace {

// Rows that arrive at the end, as a loading list's do.
class GrowingModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return QStringLiteral("%1-%2%3").arg(index.row()).arg(index.column()).arg(m_suffix);
    }
    void append(int rows) {
        beginInsertRows({}, m_rows, m_rows + rows - 1);
        m_rows += rows;
        endInsertRows();
    }
    void relabel(const QString& suffix) {
        m_suffix = suffix;
        emit dataChanged(index(0, 0), index(m_rows - 1, 2));
    }
    void reorder() {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }

private:
    int m_rows = 0;
    QString m_suffix;
};

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class TestListGrid : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }

    // Rows appended below the shown ones repaint nothing shown, yet the scroll bar reaches them;
    // rows that come into view, and any other change after an append, still repaint.
    void appendsBelowTheShownRowsRepaintNothing() {
        GrowingModel model;
        ListGrid grid;
        grid.setModel(&model);
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        PaintCounter counter;
        grid.viewport()->installEventFilter(&counter);
        const auto repaints = [&](const std::function<void()>& change) {
            QTest::qWait(20);
            counter.paints = 0;
            change();
            return QTest::qWaitFor([&] { return counter.paints > 0; }, 2000);
        };

        QVERIFY(repaints([&] { model.append(3); }));    // into the empty grid
        QVERIFY(repaints([&] { model.append(200); }));  // from the grid's fourth row

        const int maximum = grid.verticalScrollBar()->maximum();
        counter.paints = 0;
        model.append(500);  // as many digits in the row header: it keeps its width
        // The table lays out on a zero timer, then would paint.
        QTest::qWait(50);
        QCOMPARE(counter.paints, 0);
        QVERIFY(grid.verticalScrollBar()->maximum() > maximum);
        QVERIFY(repaints([&] { grid.scrollToBottom(); }));
        QCOMPARE(grid.rowAt(grid.viewport()->height() - 2), model.rowCount() - 1);

        grid.scrollToTop();
        QVERIFY(repaints([&] {
            model.append(10);
            model.relabel(QStringLiteral("*"));
        }));
        QVERIFY(repaints([&] {
            model.append(10);
            model.reorder();
        }));
    }
};

QTEST_MAIN(TestListGrid)
#include "TestListGrid.moc"
