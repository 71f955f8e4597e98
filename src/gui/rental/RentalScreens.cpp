#include "gui/rental/RentalScreens.h"

#include "gui/rental/RentalEditWindow.h"
#include "gui/rental/ReturnWindow.h"
#include "gui/util/ScreenRegistry.h"

void registerRentalScreens() {
    ScreenRegistry::registerEditor(QStringLiteral("frm租车Edit"), [](QWidget* parent) -> QDialog* {
        return new RentalEditWindow(parent);
    });
    ScreenRegistry::registerEditor(QStringLiteral("frm还车"), [](QWidget* parent) -> QDialog* {
        return new ReturnWindow(parent);
    });
}
