#include <QApplication>

#include "gui/shell/Application.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("carrental"));
    return runApplication(app);
}
