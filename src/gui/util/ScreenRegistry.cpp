#include "gui/util/ScreenRegistry.h"

#include <QHash>

#include "gui/util/Dialogs.h"

namespace ScreenRegistry {

namespace {
QHash<QString, ListFactory>& lists() {
    static QHash<QString, ListFactory> h;
    return h;
}
QHash<QString, EditorFactory>& editors() {
    static QHash<QString, EditorFactory> h;
    return h;
}
}  // namespace

void registerList(const QString& name, ListFactory factory) {
    lists().insert(name, std::move(factory));
}
void registerEditor(const QString& name, EditorFactory factory) {
    editors().insert(name, std::move(factory));
}
bool hasList(const QString& name) {
    return lists().contains(name);
}
bool hasEditor(const QString& name) {
    return editors().contains(name);
}

namespace {
// A name nobody registered is a fault of the program, never a menu item that does nothing.
void reportUnknown(const QString& name) {
    qCritical("no screen named %s is registered", qPrintable(name));
    ShowMsg(QStringLiteral("程序错误:没有名为“%1”的窗口。").arg(name), msgstyle::kInformation);
}
}  // namespace

QWidget* createList(const QString& name) {
    const auto it = lists().constFind(name);
    if (it == lists().constEnd()) {
        reportUnknown(name);
        return nullptr;
    }
    return (*it)();
}

QDialog* createEditor(const QString& name, QWidget* parent) {
    const auto it = editors().constFind(name);
    if (it == editors().constEnd()) {
        reportUnknown(name);
        return nullptr;
    }
    return (*it)(parent);
}

}  // namespace ScreenRegistry
