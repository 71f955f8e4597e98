#include "data/ColumnKind.h"

#include <QHash>

#include "data/Schema.h"

namespace {

const QHash<QString, ColumnKind>& schemaKinds() {
    static const QHash<QString, ColumnKind> kinds = [] {
        QHash<QString, ColumnKind> k;
        for (const char* name :
             {"ID", "版本", "记录ID", "出车里程", "出车油量", "还车里程", "还车油量", "扣分", "合同ID", "金额", "留存金额", "扣除罚款"})
            k.insert(QString::fromUtf8(name), ColumnKind::Integer);
        for (const char* name :
             {"押金", "日租金", "周末租金", "周租金", "月租金", "超时费用", "打折率", "租车费用",
              "加油费", "罚单", "维修费用", "超时时间", "其它费用", "实收押金费用", "实际租车费用", "罚款金额"})
            k.insert(QString::fromUtf8(name), ColumnKind::Real);
        for (const char* name : {"租车时间", "还车时间", "归还日期", "时间", "登记时间", "违章时间", "留存时间", "退还时间", "到期日期"})
            k.insert(QString::fromUtf8(name), ColumnKind::DateTime);
        for (const char* name :
             {"车牌号码", "车辆类型", "车辆名称",     "车辆颜色",     "汽车状态", "车辆描述",
              "名称",     "密码",     "会员类型名称", "客户名称",     "性别",     "年龄",
              "身份证号", "电话",     "工作单位",     "地址",         "邮编",     "EMAIL",
              "会员类型", "合同编号", "车牌ID",       "客户ID",       "租赁模式", "证件是否齐全",
              "合同状态", "备注",     "客户信息",     "别名",         "管理员",   "柜台",
              "操作",     "数据表",   "变更内容",     "维修结束日期", "禁止租车", "禁租原因",
              "出车车况", "还车车况", "预订状态",     "经办人",       "角色",
              "违章地点", "违章行为", "处理状态", "类型", "支付方式", "状态", "退还经办人"})
            k.insert(QString::fromUtf8(name), ColumnKind::Text);
        // The car's papers and services, the driver's licence.
        for (const QString& name :
             {schema::kServiceIntervalKm, schema::kServiceIntervalMonths, schema::kServiceOdometer})
            k.insert(name, ColumnKind::Integer);
        k.insert(schema::kServiceCost, ColumnKind::Real);
        for (const QString& name :
             {schema::kCompulsoryInsuranceEnd, schema::kCommercialInsuranceEnd,
              schema::kInspectionEnd, schema::kCarLicenceClass, schema::kLicenceNumber,
              schema::kLicenceClass, schema::kLicenceEnd, schema::kSecondDriver,
              schema::kServiceDate, schema::kServiceItems})
            k.insert(name, ColumnKind::Text);
        return k;
    }();
    return kinds;
}

}  // namespace

ColumnKind columnKind(const QString& columnName, QMetaType::Type reported) {
    const auto it = schemaKinds().constFind(columnName);
    if (it != schemaKinds().constEnd()) return *it;
    switch (reported) {
        case QMetaType::QString:
        case QMetaType::QChar:
            return ColumnKind::Text;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return ColumnKind::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return ColumnKind::Real;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            return ColumnKind::DateTime;
        default:
            return ColumnKind::Other;
    }
}
