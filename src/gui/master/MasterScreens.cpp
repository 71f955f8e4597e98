#include "gui/master/MasterScreens.h"

#include "gui/master/AdminEditor.h"
#include "gui/master/CarEditor.h"
#include "gui/master/CustomerEditor.h"
#include "gui/master/MemberTypeEditor.h"
#include "gui/util/ScreenRegistry.h"

void registerMasterScreens() {
    ScreenRegistry::registerEditor(QStringLiteral("frm汽车Edit"),
                                   [](QWidget* parent) { return new CarEditor(parent); });
    ScreenRegistry::registerEditor(QStringLiteral("frm管理员Edit"),
                                   [](QWidget* parent) { return new AdminEditor(parent); });
    ScreenRegistry::registerEditor(QStringLiteral("frm会员类型Edit"),
                                   [](QWidget* parent) { return new MemberTypeEditor(parent); });
    ScreenRegistry::registerEditor(QStringLiteral("frm客户信息Edit"),
                                   [](QWidget* parent) { return new CustomerEditor(parent); });
}
