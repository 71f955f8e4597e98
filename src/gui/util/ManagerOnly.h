#pragma once

class QAction;
class QWidget;

// The menu items and buttons only a manager may use. While a clerk is logged in they are shown
// disabled with the reason in their tooltip; they follow every login at once, in every open
// window. The core refuses the writes behind them either way.
namespace manageronly {

void mark(QAction* action);
void mark(QWidget* widget);
// What a marked button's own window wants (a delete in add mode is off for everyone); the
// role still decides for a clerk.
void setEnabled(QWidget* widget, bool enabled);
// For a button whose use is a manager's only sometimes (saving a returned contract, not an
// open one): whether it is now.
void setManagersOnly(QWidget* widget, bool managersOnly);
// Applies the new login's role to everything marked; the login calls it after each login.
void loginChanged();

}  // namespace manageronly
