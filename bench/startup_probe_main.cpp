// carrental_startup_probe: an empty dialog in a bare QApplication, the floor the program's own
// start-up is compared with. When the dialog first paints, the probe prints the monotonic clock
// in milliseconds and quits.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstdio>

#include "Measure.h"

namespace {

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_seen = true;
            std::printf("%.3f\n", bench::nowMs());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    FirstPaint watcher;
    app.installEventFilter(&watcher);
    QDialog dialog;
    dialog.resize(240, 80);
    dialog.show();
    return QApplication::exec();
}
