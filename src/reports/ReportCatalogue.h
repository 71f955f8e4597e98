#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "reports/ReportPeriod.h"
#include "reports/ReportTable.h"
#include "util/Result.h"

class Database;

// What one report asks for and how it is read: the one window shows any of them.
struct ReportDefinition {
    struct Request {
        ReportPeriod period;
        int grouping = 0;  // an index into groupings
        QDateTime now;
    };

    QString name;           // the window's objectName: "frm营业收入"
    QString title;          // the menu's caption and the paper's title
    QStringList groupings;  // the choices at the top; empty: none
    bool hasPeriod = true;  // false: a report of now (deposits, overdue)
    std::function<Result<ReportTable>(Database&, const Request&)> load;
};

namespace reports {

// 营业收入, 车辆利用率, 押金台账, 逾期统计, 客户排行, in the menu's order.
const QList<ReportDefinition>& catalogue();

}  // namespace reports
