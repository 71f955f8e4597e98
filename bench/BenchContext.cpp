#include "BenchContext.h"

#include <cstdio>

#include "data/Database.h"
#include "gui/browse/BrowseScreens.h"
#include "gui/browse/ListScreenConfig.h"

QDateTime benchNow() {
    return QDateTime(QDate(2024, 12, 31), QTime(17, 0));
}

void failLine(const BenchContext& ctx, const QString& name, const QString& why) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(why));
    std::printf("%s failed\n", qPrintable(name));
    std::fflush(stdout);
    ctx.failed = true;
}

ListScreenConfig screenConfig(const QString& name) {
    for (const ListScreenConfig& config : browseScreenConfigs()) {
        if (config.name == name) return config;
    }
    return {};
}

ListScreenConfig allContractsConfig() {
    ListScreenConfig config = screenConfig(QStringLiteral("frm租车Manage"));
    config.statement = QStringLiteral(
        "select {ID}, {合同编号}, {车牌ID}, {客户ID}, {租赁模式}, {租车时间}, {还车时间}, "
        "{证件是否齐全}, {租车费用}, {实收押金费用}, {合同状态} from {汽车租赁信息} order by {ID}");
    config.values.clear();
    return config;
}

int expectedRows(Database& db, const ListScreenConfig& config) {
    const FirstValue n = db.GetFirstValue(
        QStringLiteral("select count(*) from (") + config.statement + QStringLiteral(") q"),
        config.values);
    return n.number() ? int(*n.number()) : -1;
}
