#include "gui/master/MasterScreens.h"

#include "gui/master/AdminEditor.h"
#include "gui/master/CarEditor.h"
#include "gui/master/CustomerEditor.h"
#include "gui/master/MemberTypeEditor.h"
#include "gui/master/ServiceWindow.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"

void registerMasterScreens() {
    ScreenRegistry::registerEditor(screens::kCarEditor,
                                   [](QWidget* parent) { return new CarEditor(parent); });
    ScreenRegistry::registerEditor(screens::kAdminEditor,
                                   [](QWidget* parent) { return new AdminEditor(parent); });
    ScreenRegistry::registerEditor(screens::kMemberTypeEditor,
                                   [](QWidget* parent) { return new MemberTypeEditor(parent); });
    ScreenRegistry::registerEditor(screens::kCustomerEditor,
                                   [](QWidget* parent) { return new CustomerEditor(parent); });
    ScreenRegistry::registerEditor(screens::kServiceEditor,
                                   [](QWidget* parent) { return new ServiceWindow(parent); });
}
