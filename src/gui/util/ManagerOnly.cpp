#include "gui/util/ManagerOnly.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QWidget>

#include "shell/Session.h"
#include "util/Messages.h"

namespace manageronly {

namespace {

// Whether the item's own window wants it enabled; a manager sees that, a clerk never more.
const char* const kWanted = "carrental_enabledForManager";
// Cleared while what the item does now is a clerk's work too.
const char* const kManagersOnly = "carrental_managersOnly";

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
    const bool allowed = LoginActor().isManager() || !item->property(kManagersOnly).toBool();
    item->setEnabled(allowed && item->property(kWanted).toBool());
    item->setToolTip(allowed ? QString() : msg::kManagerOnly);
}

template <typename T>
void follow(T* item) {
    item->setProperty(kWanted, item->isEnabled());
    item->setProperty(kManagersOnly, true);
    apply(item);
    QObject::connect(&login(), &Login::changed, item, [item] { apply(item); });
}

}  // namespace

void mark(QAction* action) {
    // A menu shows its items' tooltips only when asked to.
    if (auto* menu = qobject_cast<QMenu*>(action->parent())) menu->setToolTipsVisible(true);
    follow(action);
}

void mark(QWidget* widget) {
    follow(widget);
}

void setEnabled(QWidget* widget, bool enabled) {
    widget->setProperty(kWanted, enabled);
    apply(widget);
}

void setManagersOnly(QWidget* widget, bool managersOnly) {
    widget->setProperty(kManagersOnly, managersOnly);
    apply(widget);
}

void loginChanged() {
    emit login().changed();
}

}  // namespace manageronly

#include "ManagerOnly.moc"
