#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Screens by their window names ("frm汽车Manage", "frm汽车Edit", ...), so the main window and
// the lists can open a screen without knowing its class.
namespace ScreenRegistry {

using ListFactory = std::function<QWidget*()>;
using EditorFactory = std::function<QDialog*(QWidget* parent)>;

void registerList(const QString& name, ListFactory factory);
void registerEditor(const QString& name, EditorFactory factory);

bool hasList(const QString& name);
bool hasEditor(const QString& name);
// A new window. A name that is not registered is reported to the user (and the log) as a
// program error, and gives nullptr.
QWidget* createList(const QString& name);
QDialog* createEditor(const QString& name, QWidget* parent);

}  // namespace ScreenRegistry
