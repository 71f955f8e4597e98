#include "ScreenOpener.h"

#include <QEvent>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "Measure.h"
#include "TurnTrace.h"
#include "lists/ListModel.h"
#include "gui/browse/ListScreen.h"
#include "gui/browse/ListScreenConfig.h"

namespace {

class PaintSpy : public QObject {
public:
    explicit PaintSpy(std::function<void()> onPaint) : m_onPaint(std::move(onPaint)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) m_onPaint();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onPaint;
};

constexpr double kTracedGapMs = 20;

}  // namespace

ScreenOpener::ScreenOpener() {
    m_area.resize(1280, 800);
    m_area.show();
}

ScreenTiming ScreenOpener::open(const ListScreenConfig& config, int expectedRows,
                                ListScreen** keep) {
    ScreenTiming timing;
    auto* screen = new ListScreen(config);
    QMdiSubWindow* sub = m_area.addSubWindow(screen);
    sub->setAttribute(Qt::WA_DeleteOnClose);

    QEventLoop loop;
    double start = 0;
    double lastTick = 0;
    double longest = 0;
    std::vector<std::pair<double, double>> gaps;  // for --trace-turns
    bool done = false;
    const auto check = [&] {
        if (timing.loadedMs < 0 && screen->model()->rowCount() >= expectedRows)
            timing.loadedMs = bench::nowMs() - start;
        // Every row in is the figure; the screen still has to hear that the load has ended
        // before it takes a click.
        if (!done && timing.loadedMs >= 0 && timing.firstRowsMs >= 0 && !screen->isLoading()) {
            done = true;
            loop.quit();
        }
    };
    PaintSpy spy([&] {
        if (timing.firstRowsMs < 0 && (screen->model()->rowCount() > 0 || expectedRows == 0))
            timing.firstRowsMs = bench::nowMs() - start;
        check();
    });
    screen->grid()->viewport()->installEventFilter(&spy);
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = bench::nowMs();
        longest = std::max(longest, now - lastTick);
        if (now - lastTick >= kTracedGapMs) gaps.emplace_back(lastTick, now);
        lastTick = now;
        check();
    });
    QTimer::singleShot(10 * 60 * 1000, &loop, &QEventLoop::quit);

    turntrace::restart();
    start = bench::nowMs();
    lastTick = start;
    tick.start();
    sub->show();
    check();
    if (!done) loop.exec();
    tick.stop();
    timing.longestStallMs = std::max(longest, bench::nowMs() - lastTick);
    turntrace::report(config.name, std::move(gaps));
    screen->grid()->viewport()->removeEventFilter(&spy);
    if (keep)
        *keep = screen;
    else
        close(screen);
    return timing;
}

void ScreenOpener::close(ListScreen* screen) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget())) {
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        delete sub;
    } else {
        delete screen;
    }
}

bool waitForPaint(QWidget* widget, int timeoutMs) {
    QEventLoop loop;
    bool painted = false;
    PaintSpy spy([&] {
        painted = true;
        loop.quit();
    });
    widget->installEventFilter(&spy);
    widget->update();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    widget->removeEventFilter(&spy);
    return painted;
}
