// carrental_startup_probe PROGRAM_DIR: the program's own start-up (the same runApplication() the
// executable runs), with its settings file read from PROGRAM_DIR. When the login window first
// paints, the probe prints the monotonic clock in milliseconds and quits.
// carrental_startup_probe --bare: an empty dialog in a bare QApplication, the floor to compare
// with.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "Measure.h"
#include "data/Settings.h"
#include "gui/shell/Application.h"

namespace {

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QWidget* window = static_cast<QWidget*>(watched)->window();
            if (window && window->objectName() == QLatin1String("frmLogin")) {
                m_seen = true;
                std::printf("%.3f\n", bench::nowMs());
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("carrental"));
    FirstPaint watcher;
    app.installEventFilter(&watcher);
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) {
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("frmLogin"));
        dialog.resize(240, 80);
        dialog.show();
        return QApplication::exec();
    }
    if (argc > 1) settings::setAppDir(QString::fromLocal8Bit(argv[1]));
    return runApplication(app);
}
