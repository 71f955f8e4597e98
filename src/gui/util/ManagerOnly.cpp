#include "gui/util/ManagerOnly.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QWidget>

#include "shell/Session.h"
#include "util/Messages.h"

namespace manageronly {

namespace {

// Set on what this file disabled, so that a manager's login enables only that, not a button
// its window keeps disabled for a reason of its own.
const char* const kDisabledForRole = "carrental_disabledForRole";

class Login : public QObject {
    Q_OBJECT
signals:
    void changed();
};

Login& login() {
    static Login notifier;
    return notifier;
}

template <typename T>
void apply(T* item) {
    const bool manager = LoginActor().isManager();
    if (!manager) {
        if (item->isEnabled()) {
            item->setEnabled(false);
            item->setProperty(kDisabledForRole, true);
        }
        item->setToolTip(msg::kManagerOnly);
        return;
    }
    if (item->property(kDisabledForRole).toBool()) {
        item->setEnabled(true);
        item->setProperty(kDisabledForRole, QVariant());
    }
    item->setToolTip(QString());
}

template <typename T>
void follow(T* item) {
    apply(item);
    QObject::connect(&login(), &Login::changed, item, [item] { apply(item); });
}

}  // namespace

void mark(QAction* action) {
    // A menu shows its items' tooltips only when asked to.
    for (QObject* o = action->parent(); o; o = o->parent())
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            menu->setToolTipsVisible(true);
            break;
        }
    follow(action);
}

void mark(QWidget* widget) {
    follow(widget);
}

void loginChanged() {
    emit login().changed();
}

}  // namespace manageronly

#include "ManagerOnly.moc"
