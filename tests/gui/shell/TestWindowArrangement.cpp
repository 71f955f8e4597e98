#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <memory>

#include "gui/desk/DeskWindow.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Screens.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenNames.h"
#include "support/TestDatabase.h"

namespace {

const char* const kShown[] = {"Label1",  "Combo1",   "Text1",    "cmdFilter",
                              "cmdBack", "cmdPrint", "cmdClose", "DG"};

// Whether `w` shows whole inside its window's frame.
bool showsWhole(const QWidget* w, const QMdiSubWindow* sub) {
    const QRect inFrame(w->mapTo(sub, QPoint(0, 0)), w->size());
    return w->isVisible() && !w->size().isEmpty() && sub->rect().contains(inFrame);
}

}  // namespace

// 层叠 and 平铺 as the clerk chooses them, checked by the geometry of the real windows: the home
// screen and eight lists open in a main window of a desk's size.
class TestWindowArrangement : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MainWindow> m_main;

    QMdiArea* area() const { return m_main->mdiArea(); }
    QRect room() const { return QRect(QPoint(0, 0), area()->viewport()->size()); }

    QList<QMdiSubWindow*> lists() const {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* sub : area()->subWindowList())
            if (!qobject_cast<DeskWindow*>(sub->widget())) out << sub;
        return out;
    }

    void choose(const char* item) {
        m_main->findChild<QAction*>(QString::fromLatin1(item))->trigger();
    }

    // Every list window inside the area with its filter row, buttons and grid in sight.
    void everyListUsable() {
        QVERIFY(!area()->horizontalScrollBar()->isVisible());
        QVERIFY(!area()->verticalScrollBar()->isVisible());
        const QList<QMdiSubWindow*> subs = lists();
        QCOMPARE(subs.size(), 8);
        for (QMdiSubWindow* sub : subs) {
            const QString name = sub->widget()->objectName();
            QVERIFY2(room().contains(sub->geometry()), qPrintable(name));
            QList<QRect> buttons;
            for (const char* control : kShown) {
                auto* w = sub->widget()->findChild<QWidget*>(QString::fromLatin1(control));
                QVERIFY2(w && showsWhole(w, sub), qPrintable(name + QLatin1Char(' ') + control));
                if (qobject_cast<QPushButton*>(w)) {
                    const QRect r(w->mapTo(sub, QPoint(0, 0)), w->size());
                    for (const QRect& other : buttons) QVERIFY(!other.intersects(r));
                    buttons << r;
                }
            }
        }
        // The home screen stays behind them, as large as the area.
        auto* desk = m_main->findChild<DeskWindow*>();
        QCOMPARE(desk->parentWidget()->geometry(), room());
    }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerAllScreens();
    }

    void initTestCase_data() {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x768") << QSize(1024, 768);
    }

    void init() {
        QFETCH_GLOBAL(QSize, screen);
        DialogSeam::clear();
        m_db = std::make_unique<TestDatabase>();
        m_main = std::make_unique<MainWindow>();
        m_main->resize(screen);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_main->showDesk();
        for (const QString& name : screens::lists().mid(0, 8)) QVERIFY(m_main->showList(name));
        QCOMPARE(area()->subWindowList().size(), 9);
    }

    void cleanup() {
        m_main.reset();
        m_db.reset();
    }

    void tileShowsEveryWindowWhole() {
        choose("mnuTile");
        everyListUsable();
        // Side by side: no two tiles overlap.
        const QList<QMdiSubWindow*> subs = lists();
        for (int i = 0; i < subs.size(); ++i)
            for (int j = i + 1; j < subs.size(); ++j)
                QVERIFY(!subs[i]->geometry().intersects(subs[j]->geometry()));
    }

    void cascadeKeepsAUsableSize() {
        choose("mnuTile");  // from small tiles, so the cascade has to give the sizes back
        choose("mnuCascade");
        everyListUsable();
        QSet<QPoint> corners;
        for (QMdiSubWindow* sub : lists()) {
            corners.insert(sub->pos());
            const QSize frame = sub->size() - sub->widget()->size();
            // The list's own size, or the largest that fits from where it stands.
            const QSize own = QSize(830, 461) + frame;
            const QSize fits = QSize(room().width() - sub->x(), room().height() - sub->y());
            QCOMPARE(sub->size(), own.boundedTo(fits));
            QVERIFY(sub->height() > room().height() / 2);
        }
        QCOMPARE(corners.size(), 8);  // one behind the other, each title bar in sight
        QCOMPARE(area()->activeSubWindow(), lists().last());
    }
};

QTEST_MAIN(TestWindowArrangement)
#include "TestWindowArrangement.moc"
