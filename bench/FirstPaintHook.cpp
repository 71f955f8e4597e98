// Loaded into the unchanged program (LD_PRELOAD) by the start-up benchmark: when the login
// window first paints, prints the monotonic clock in milliseconds and ends the program at once. The
// program itself carries nothing for the benchmark.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QWidget* window = static_cast<QWidget*>(watched)->window();
            if (window && window->objectName() == QLatin1String("frmLogin")) {
                // The same clock as bench::nowMs(), without linking the bench into the program.
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::printf("%.3f\n", double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6);
                std::fflush(stdout);
                // Whatever the program would do next (a clerk's login) is not measured.
                std::_Exit(0);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Runs inside the QCoreApplication constructor, before the program's own code goes on.
void watchForFirstPaint() {
    auto* watcher = new FirstPaint;
    watcher->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstPaint)
