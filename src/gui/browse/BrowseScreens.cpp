#include "gui/browse/BrowseScreens.h"

#include "audit/AuditLog.h"
#include "audit/Rights.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "gui/browse/ListScreen.h"
#include "gui/browse/ListScreenConfig.h"
#include "gui/util/DbMessages.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"
#include "shell/Session.h"
#include "util/Messages.h"

namespace {

// The four master lists are ordered by key, so every backend shows them alike and an edited row
// stays where it was.
QString wholeTable(const QString& table) {
    return QStringLiteral("select * from {%1} order by {ID}").arg(table);
}

const QString kContractColumns = QStringLiteral(
    "{ID}, {合同编号}, {车牌ID}, {客户ID}, {租赁模式}, {租车时间}, {还车时间}, "
    "{证件是否齐全}, {租车费用}");

}  // namespace

QList<ListScreenConfig> browseScreenConfigs() {
    using Layout = ListScreenConfig::Layout;
    const QString openContracts =
        QStringLiteral(" from {%1} where {合同状态} = ? order by {ID}").arg(schema::kContracts);
    return {
        {screens::kCarList,
         QStringLiteral("车辆信息管理"),
         wholeTable(schema::kCars),
         {},
         screens::kCarEditor,
         Layout::Standard},
        // Password hashes stay out of the grid and out of every export.
        {screens::kAdminList,
         QStringLiteral("管理员信息管理"),
         QStringLiteral("select {ID}, {名称} from {%1} order by {ID}").arg(schema::kAdmins),
         {},
         screens::kAdminEditor,
         Layout::Standard},
        {screens::kMemberTypeList,
         QStringLiteral("会员类型信息管理"),
         wholeTable(schema::kMemberTypes),
         {},
         screens::kMemberTypeEditor,
         Layout::Standard},
        {screens::kCustomerList,
         QStringLiteral("客户信息管理"),
         wholeTable(schema::kCustomers),
         {},
         screens::kCustomerEditor,
         Layout::Standard},
        {screens::kRentalList,
         QStringLiteral("租车信息管理"),
         QStringLiteral("select ") + kContractColumns +
             QStringLiteral(", {实收押金费用}, {合同状态}") + openContracts,
         {schema::kContractOpen},
         screens::kRentalEditor,
         Layout::Standard},
        {screens::kReturnList,
         QStringLiteral("还车信息管理"),
         QStringLiteral("select ") + kContractColumns + QStringLiteral(", {合同状态}") +
             openContracts,
         {schema::kContractOpen},
         screens::kReturn,
         Layout::Return},
        {screens::kQuery,
         QStringLiteral("信息查询"),
         QStringLiteral("select * from {%1}").arg(schema::kFindView),
         {},
         QString(),
         Layout::Query,
         true},
        // The trail is read-only: no edit screen; the latest change on top.
        {screens::kAuditList,
         caption::kAuditLog,
         QStringLiteral("select {ID}, {时间}, {管理员}, {柜台}, {操作}, {数据表}, {记录ID}, "
                        "{变更内容} from {%1} order by {时间} desc, {ID} desc")
             .arg(schema::kAuditLog),
         {},
         QString(),
         Layout::Query,
         false,
         {{QStringLiteral("变更内容"), &AuditLog::readableChanges}}},
    };
}

void registerBrowseScreens() {
    for (const ListScreenConfig& config : browseScreenConfigs()) {
        ScreenRegistry::registerList(config.name, [config]() -> QWidget* {
            // Only a manager reads the trail; a clerk's attempt is refused and logged.
            if (config.name == screens::kAuditList) {
                if (const Result<> allowed =
                        rights::requireManager(CurrentDb(), LoginActor(), AuditLog::kOpenTrail);
                    !allowed) {
                    showError(allowed);
                    return nullptr;
                }
            }
            return new ListScreen(config);
        });
    }
}
