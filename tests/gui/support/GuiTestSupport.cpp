#include "gui/support/GuiTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "gui/util/Dialogs.h"
#include "shell/Session.h"

namespace testsupport {

void initGuiEnvironment() {
    initEnvironment();
    DialogSeam::enableScripting(true);
    // The windows act for a manager unless a test logs in otherwise.
    setLoginActor(kManager);
}

void whenModalShown(std::function<void(QWidget*)> steps) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [steps = std::move(steps), timer, poll] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            steps(modal);
            *poll = nullptr;  // break the self-reference
            return;
        }
        if (timer->elapsed() > 10000) {
            qWarning("whenModalShown: no modal dialog appeared");
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(5, [poll] {
            if (*poll) (*poll)();
        });
    };
    QTimer::singleShot(0, [poll] {
        if (*poll) (*poll)();
    });
}

}  // namespace testsupport
