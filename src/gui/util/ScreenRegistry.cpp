#include "gui/util/ScreenRegistry.h"

#include <QHash>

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

QWidget* createList(const QString& name) {
    const auto it = lists().constFind(name);
    return it == lists().constEnd() ? nullptr : (*it)();
}

QDialog* createEditor(const QString& name, QWidget* parent) {
    const auto it = editors().constFind(name);
    return it == editors().constEnd() ? nullptr : (*it)(parent);
}

}  // namespace ScreenRegistry
