#include "util/ProcessControl.h"

#include <QCoreApplication>

namespace ProcessControl {

namespace {
std::function<void(int)>& exitHandler() {
    static std::function<void(int)> h;
    return h;
}
}  // namespace

void exitNow(int code) {
    if (exitHandler()) {
        exitHandler()(code);
        return;
    }
    QCoreApplication::exit(code);
}

void setExitHandler(std::function<void(int)> handler) {
    exitHandler() = std::move(handler);
}

}  // namespace ProcessControl
