#include "gui/browse/BrowseScreens.h"

#include "data/Schema.h"
#include "gui/browse/ListScreen.h"
#include "gui/browse/ListScreenConfig.h"
#include "gui/util/ScreenRegistry.h"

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
        QStringLiteral(" from {汽车租赁信息} where {合同状态} = ? order by {ID}");
    return {
        {QStringLiteral("frm汽车Manage"),
         QStringLiteral("车辆信息管理"),
         wholeTable(schema::kCars),
         {},
         QStringLiteral("frm汽车Edit"),
         Layout::Standard},
        // Password hashes stay out of the grid and out of every export.
        {QStringLiteral("frm管理员Manage"),
         QStringLiteral("管理员信息管理"),
         QStringLiteral("select {ID}, {名称} from {管理员信息} order by {ID}"),
         {},
         QStringLiteral("frm管理员Edit"),
         Layout::Standard},
        {QStringLiteral("frm会员类型Manage"),
         QStringLiteral("会员类型信息管理"),
         wholeTable(schema::kMemberTypes),
         {},
         QStringLiteral("frm会员类型Edit"),
         Layout::Standard},
        {QStringLiteral("frm客户信息Manage"),
         QStringLiteral("客户信息管理"),
         wholeTable(schema::kCustomers),
         {},
         QStringLiteral("frm客户信息Edit"),
         Layout::Standard},
        {QStringLiteral("frm租车Manage"),
         QStringLiteral("租车信息管理"),
         QStringLiteral("select ") + kContractColumns +
             QStringLiteral(", {实收押金费用}, {合同状态}") + openContracts,
         {schema::kContractOpen},
         QStringLiteral("frm租车Edit"),
         Layout::Standard},
        {QStringLiteral("frm还车Manage"),
         QStringLiteral("还车信息管理"),
         QStringLiteral("select ") + kContractColumns + QStringLiteral(", {合同状态}") +
             openContracts,
         {schema::kContractOpen},
         QStringLiteral("frm还车"),
         Layout::Return},
        {QStringLiteral("frmFind"),
         QStringLiteral("信息查询"),
         QStringLiteral("select * from {vFind}"),
         {},
         QString(),
         Layout::Query},
    };
}

void registerBrowseScreens() {
    for (const ListScreenConfig& config : browseScreenConfigs())
        ScreenRegistry::registerList(config.name, [config] { return new ListScreen(config); });
}
