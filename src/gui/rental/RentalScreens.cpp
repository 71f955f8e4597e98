#include "gui/rental/RentalScreens.h"

#include "gui/rental/RentalEditWindow.h"
#include "gui/rental/ReturnWindow.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"

void registerRentalScreens() {
    ScreenRegistry::registerEditor(screens::kRentalEditor, [](QWidget* parent) -> QDialog* {
        return new RentalEditWindow(parent);
    });
    ScreenRegistry::registerEditor(
        screens::kReturn, [](QWidget* parent) -> QDialog* { return new ReturnWindow(parent); });
}
