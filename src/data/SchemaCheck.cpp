#include "data/SchemaCheck.h"

#include <QHash>
#include <QList>

#include "data/CustomerMatch.h"
#include "data/Database.h"
#include "data/Schema.h"

namespace {

struct Required {
    QString object;
    bool view = false;
    QStringList columns;
};

QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The tables and views the program reads and writes, with the columns its statements name.
const QList<Required>& requiredObjects() {
    static const QList<Required> objects = {
        {schema::kCars, false,
         words("ID 车牌号码 车辆类型 车辆名称 车辆颜色 汽车状态 押金 日租金 周末租金 周租金 月租金 "
               "超时费用 车辆描述")},
        {schema::kAdmins, false, words("ID 名称 密码")},
        {schema::kMemberTypes, false, words("ID 会员类型名称 打折率")},
        {schema::kCustomers, false,
         words("ID 客户名称 性别 年龄 身份证号 电话 工作单位 地址 邮编 EMAIL 会员类型")},
        {schema::kContracts, false,
         words(
             "ID 合同编号 车牌ID 客户ID 租赁模式 租车时间 还车时间 证件是否齐全 租车费用 合同状态 "
             "归还日期 加油费 罚单 维修费用 超时时间 其它费用 备注 实收押金费用 实际租车费用")},
        {schema::kRentalModes, false, words("租赁模式")},
        {schema::kCustomerView, true, words("客户信息 会员类型 打折率")},
        {schema::kFindView, true, {}},
    };
    return objects;
}

// The tables and columns a numbered step added, with the columns the program's statements name.
struct StepObjects {
    int version;
    QList<std::pair<QString, QStringList>> tables;
};

const QList<StepObjects>& stepObjects() {
    static const QList<StepObjects> steps = {
        {schema::kPapersVersion,
         {{schema::kCars,
           {schema::kCompulsoryInsuranceEnd, schema::kCommercialInsuranceEnd,
            schema::kInspectionEnd, schema::kServiceIntervalKm, schema::kServiceIntervalMonths,
            schema::kCarLicenceClass}},
          {schema::kCustomers,
           {schema::kLicenceNumber, schema::kLicenceClass, schema::kLicenceEnd}},
          {schema::kContracts, {schema::kSecondDriver}},
          {schema::kServices,
           {schema::kId, QStringLiteral("车牌ID"), schema::kServiceDate, schema::kServiceOdometer,
            schema::kServiceItems, schema::kServiceCost, QStringLiteral("经办人"),
            QStringLiteral("登记时间")}}}},
        {schema::kLedgerVersion,
         {{schema::kViolations,
           words("ID 车牌ID 违章时间 违章地点 违章行为 罚款金额 扣分 处理状态 合同ID 登记时间 经办人")},
          {schema::kLedger, words("ID 合同ID 时间 类型 金额 支付方式 经办人")},
          {schema::kViolationHolds,
           words("ID 合同ID 留存金额 留存时间 到期日期 状态 扣除罚款 退还时间 经办人 退还经办人")}}},
    };
    return steps;
}

struct CatalogObject {
    QString name;
    bool view = false;
    QStringList columns;
    QList<int> lengths;  // declared character length per column, 0 when none
    QString unusable;    // why its columns cannot be read (a view over a dropped table)
};

struct CatalogIndex {
    QString table;
    QString name;
    bool unique = false;
    bool partial = false;
    QString predicate;
    QStringList columns;
};

struct Catalog {
    QList<CatalogObject> objects;
    QList<CatalogIndex> indexes;
};

int lengthOf(const QVariant& v) {
    const int n = v.toInt();
    return n > 0 ? n : 0;  // NULL, or SQL Server's -1 for (max)
}

CatalogObject* objectNamed(Catalog& catalog, const QString& name) {
    for (CatalogObject& o : catalog.objects)
        if (o.name == name) return &o;
    return nullptr;
}

Result<Catalog> readSqliteCatalog(Database& db) {
    Catalog catalog;
    const Result<Recordset> objects = db.OpenRecordset(
        QStringLiteral("select type, name, tbl_name, coalesce(sql, '') from sqlite_master "
                       "where type in ('table', 'view', 'index') and name not like 'sqlite_%'"));
    if (!objects) return objects.failure();
    for (int r = 0; r < objects->recordCount(); ++r) {
        const QString type = objects->value(r, 0).toString();
        const QString name = objects->value(r, 1).toString();
        if (type == QLatin1String("index")) {
            CatalogIndex index;
            index.table = objects->value(r, 2).toString();
            index.name = name;
            index.predicate = objects->value(r, 3).toString();
            catalog.indexes.append(index);
            continue;
        }
        CatalogObject object{name, type == QLatin1String("view"), {}, {}, {}};
        const Result<Recordset> columns =
            db.OpenRecordset(QStringLiteral("select name from pragma_table_info(?)"), {name});
        if (!columns) object.unusable = columns.failure().text;
        for (int c = 0; columns && c < columns->recordCount(); ++c) {
            object.columns << columns->value(c, 0).toString();
            object.lengths << 0;  // SQLite keeps any length of text
        }
        catalog.objects.append(object);
    }
    for (CatalogIndex& index : catalog.indexes) {
        const Result<Recordset> list = db.OpenRecordset(
            QStringLiteral("select \"unique\", partial from pragma_index_list(?) where name = ?"),
            {index.table, index.name});
        if (!list) return list.failure();
        if (!list->isEmpty()) {
            index.unique = list->value(0, 0).toInt() != 0;
            index.partial = list->value(0, 1).toInt() != 0;
        }
        const Result<Recordset> info = db.OpenRecordset(
            QStringLiteral("select coalesce(name, '') from pragma_index_info(?) order by seqno"),
            {index.name});
        if (!info) return info.failure();
        for (int c = 0; c < info->recordCount(); ++c) index.columns << info->value(c, 0).toString();
    }
    return catalog;
}

// information_schema serves PostgreSQL and SQL Server alike; the index catalogues differ.
Result<Catalog> readServerCatalog(Database& db, bool postgres) {
    Catalog catalog;
    const QString schemaOf =
        postgres ? QStringLiteral("current_schema()") : QStringLiteral("schema_name()");
    const Result<Recordset> columns = db.OpenRecordset(
        QStringLiteral("select c.table_name, t.table_type, c.column_name, "
                       "c.character_maximum_length from information_schema.columns c "
                       "join information_schema.tables t on t.table_schema = c.table_schema "
                       "and t.table_name = c.table_name where c.table_schema = %1 "
                       "order by c.table_name, c.ordinal_position")
            .arg(schemaOf));
    if (!columns) return columns.failure();
    for (int r = 0; r < columns->recordCount(); ++r) {
        const QString table = columns->value(r, 0).toString();
        CatalogObject* object = objectNamed(catalog, table);
        if (!object) {
            catalog.objects.append(
                {table, columns->value(r, 1).toString() == QLatin1String("VIEW"), {}, {}, {}});
            object = &catalog.objects.last();
        }
        object->columns << columns->value(r, 2).toString();
        object->lengths << lengthOf(columns->value(r, 3));
    }
    const QString indexes =
        postgres ? QStringLiteral(
                       "select t.relname, c.relname, i.indisunique::int, "
                       "coalesce(pg_get_expr(i.indpred, i.indrelid), ''), a.attname "
                       "from pg_index i join pg_class t on t.oid = i.indrelid "
                       "join pg_class c on c.oid = i.indexrelid "
                       "join pg_namespace n on n.oid = t.relnamespace "
                       "cross join lateral unnest(i.indkey::int2[]) with ordinality k(attnum, pos) "
                       "left join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum "
                       "where n.nspname = current_schema() order by t.relname, c.relname, k.pos")
                 : QStringLiteral(
                       "select t.name, i.name, cast(i.is_unique as int), "
                       "coalesce(i.filter_definition, N''), c.name "
                       "from sys.indexes i join sys.tables t on t.object_id = i.object_id "
                       "join sys.index_columns ic on ic.object_id = i.object_id "
                       "and ic.index_id = i.index_id and ic.is_included_column = 0 "
                       "join sys.columns c on c.object_id = ic.object_id "
                       "and c.column_id = ic.column_id "
                       "where t.schema_id = schema_id() order by t.name, i.name, ic.key_ordinal");
    const Result<Recordset> rows = db.OpenRecordset(indexes);
    if (!rows) return rows.failure();
    for (int r = 0; r < rows->recordCount(); ++r) {
        const QString table = rows->value(r, 0).toString();
        const QString name = rows->value(r, 1).toString();
        if (catalog.indexes.isEmpty() || catalog.indexes.last().table != table ||
            catalog.indexes.last().name != name) {
            CatalogIndex index;
            index.table = table;
            index.name = name;
            index.unique = rows->value(r, 2).toInt() != 0;
            index.predicate = rows->value(r, 3).toString();
            index.partial = !index.predicate.isEmpty();
            catalog.indexes.append(index);
        }
        // An expression has no column name: the index then does not match a rule of ours.
        catalog.indexes.last().columns << rows->value(r, 4).toString();
    }
    return catalog;
}

// The catalogue's spelling of `wanted` among `names`: the same text, else the same text in
// another case (PostgreSQL folds unquoted names to lower case).
QString findName(const QStringList& names, const QString& wanted) {
    if (names.contains(wanted)) return wanted;
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) return n;
    return {};
}

void resolve(SchemaNames& names, QHash<QString, bool>& resolved, const QString& name,
             const QString& found) {
    if (resolved.contains(name)) return;
    resolved.insert(name, true);
    names.map(name, found);
}

bool sameColumns(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

// The customers the view's text is compared on at each start, a bounded read even with a
// quarter of a million of them.
constexpr int kCustomerTextSample = 100;

// Whether the customer view gives each customer the program's own display text. A view's column
// is one expression over the row it reads, the same for every row: a shop's view that words the
// text otherwise (another separator, brackets, another order, another column) shows it on each
// customer who has a name and an ID card, so the first of them tell; reading every customer
// would take the start longer than all else it does. With no such customer there is nothing to
// tell the two apart by: the view is then followed, which is right whatever it says.
Result<bool> customerTextIsOwn(Database& db) {
    const bool mssql = db.dialect() == QLatin1String("mssql");
    const Result<Recordset> rows = db.OpenRecordset(
        QStringLiteral("select %1v.{客户信息}, %2 from {%3} v join {%4} c on c.{ID} = v.{ID} "
                       "where c.{客户名称} <> '' and c.{身份证号} <> ''%5")
            .arg(mssql ? QStringLiteral("top (?) ") : QString(),
                 customers::ownText(db.dialect(), QStringLiteral("c")), schema::kCustomerView,
                 schema::kCustomers, mssql ? QString() : QStringLiteral(" limit ?")),
        {kCustomerTextSample});
    if (!rows) return rows.failure();
    for (int r = 0; r < rows->recordCount(); ++r)
        if (rows->value(r, 0).toString() != rows->value(r, 1).toString()) return false;
    return rows->recordCount() > 0;
}

}  // namespace

Result<SchemaReport> inspectSchema(Database& db) {
    const QString dialect = db.dialect();
    const Result<Catalog> read =
        dialect == QLatin1String("sqlite")
            ? readSqliteCatalog(db)
            : readServerCatalog(db, dialect == QLatin1String("postgresql"));
    if (!read) return read.failure();
    Catalog catalog = *read;

    SchemaReport report;
    QHash<QString, bool> resolved;
    QStringList objectNames;
    for (const CatalogObject& o : catalog.objects) objectNames << o.name;

    auto lookUp = [&](const QString& object) -> CatalogObject* {
        const QString found = findName(objectNames, object);
        if (found.isEmpty()) return nullptr;
        resolve(report.names, resolved, object, found);
        return objectNamed(catalog, found);
    };
    // A column found under another spelling than the one already chosen for its name in another
    // table cannot be served by one name map; it counts as missing.
    auto columnOf = [&](const CatalogObject& o, const QString& column) -> int {
        const QString found = findName(o.columns, column);
        if (found.isEmpty()) return -1;
        resolve(report.names, resolved, column, found);
        return o.columns.indexOf(report.names.actual(column));
    };

    for (const Required& required : requiredObjects()) {
        const QString kind = required.view ? QStringLiteral("视图") : QStringLiteral("表");
        const CatalogObject* object = lookUp(required.object);
        if (!object) {
            report.missing << QStringLiteral("%1 %2").arg(kind, required.object);
            continue;
        }
        if (!object->unusable.isEmpty()) {
            report.missing
                << QStringLiteral("%1 %2 不能使用:%3").arg(kind, required.object, object->unusable);
            continue;
        }
        for (const QString& column : required.columns) {
            const int at = columnOf(*object, column);
            if (at < 0) {
                report.missing
                    << QStringLiteral("%1 %2 的列 %3").arg(kind, required.object, column);
            } else if (required.object == schema::kAdmins && column == QStringLiteral("密码")) {
                report.passwordLength = object->lengths.value(at);
            }
        }
    }

    if (const CatalogObject* admins = lookUp(schema::kAdmins))
        report.hasRoleColumn = columnOf(*admins, schema::kRoleColumn) >= 0;

    if (const CatalogObject* versions = lookUp(schema::kVersionTable)) {
        if (columnOf(*versions, schema::kVersionColumn) < 0) {
            report.missing << QStringLiteral("表 %1 的列 %2")
                                  .arg(schema::kVersionTable, schema::kVersionColumn);
        } else {
            report.hasVersionTable = true;
        }
    }
    if (!report.missing.isEmpty()) return report;

    const SchemaNames& n = report.names;
    for (const CatalogIndex& index : catalog.indexes) {
        if (!index.unique) continue;
        if (index.table.compare(n.actual(schema::kCars), Qt::CaseInsensitive) == 0 &&
            sameColumns(index.columns, {n.actual(QStringLiteral("车牌号码"))}))
            report.hasPlateIndex = true;
        if (index.table.compare(n.actual(schema::kContracts), Qt::CaseInsensitive) == 0 &&
            index.partial && index.predicate.contains(schema::kContractOpen) &&
            sameColumns(index.columns, {n.actual(QStringLiteral("车牌ID"))}))
            report.hasOpenContractIndex = true;
    }

    // The statements below name what the catalogue says.
    SchemaNames previous = db.schemaNames();
    db.setSchemaNames(report.names);
    if (report.hasVersionTable) {
        const Result<Recordset> rows =
            db.OpenRecordset(QStringLiteral("select {%1} from {%2}")
                                 .arg(schema::kVersionColumn, schema::kVersionTable));
        if (!rows) {
            db.setSchemaNames(previous);
            return rows.failure();
        }
        if (rows->recordCount() != 1) {
            report.notices << QStringLiteral(
                                  "表 %1 应当正好有一行,现有 %2 行;按其中最大的版本号处理。")
                                  .arg(schema::kVersionTable)
                                  .arg(rows->recordCount());
        }
        for (int r = 0; r < rows->recordCount(); ++r)
            report.version = qMax(report.version, rows->value(r, 0).toInt());
    }
    // Step 6 added the role: a database that says it is past it and lacks the column would let
    // every account log in with a right nobody gave it.
    if (report.version >= schema::kRolesVersion && report.version <= schema::kSchemaVersion &&
        !report.hasRoleColumn) {
        report.missing << QStringLiteral("表 %1 的列 %2").arg(schema::kAdmins, schema::kRoleColumn);
        db.setSchemaNames(previous);
        return report;
    }

    // What a step added is required once the database says it is past the step: without it a
    // rental would go through whose insurance or licence nobody could check (step 7), or a
    // return whose money no ledger holds (step 8).
    if (report.version <= schema::kSchemaVersion) {
        QStringList lacking;
        for (const StepObjects& step : stepObjects()) {
            if (report.version < step.version) continue;
            for (const auto& [table, columns] : step.tables) {
                const CatalogObject* object = lookUp(table);
                if (!object) {
                    lacking << QStringLiteral("表 %1").arg(table);
                    continue;
                }
                for (const QString& column : columns)
                    if (columnOf(*object, column) < 0)
                        lacking << QStringLiteral("表 %1 的列 %2").arg(table, column);
            }
        }
        if (!lacking.isEmpty()) {
            report.missing << lacking;
            db.setSchemaNames(previous);
            return report;
        }
    }

    const Result<Recordset> modes =
        db.OpenRecordset(QStringLiteral("select {%1} from {%1}").arg(schema::kRentalModes));
    if (!modes) {
        db.setSchemaNames(previous);
        return modes.failure();
    }
    QStringList present;
    for (int r = 0; r < modes->recordCount(); ++r) present << modes->text(r, schema::kRentalModes);
    QStringList absent;
    for (const QString& mode : {schema::kModeDaily, schema::kModeWeekly, schema::kModeMonthly})
        if (!present.contains(mode)) absent << mode;
    if (!absent.isEmpty()) {
        report.notices << QStringLiteral("表 %1 中没有租赁模式 %2,租车时不能选它。")
                              .arg(schema::kRentalModes, absent.join(QStringLiteral("、")));
    }

    const CatalogObject* view = lookUp(schema::kCustomerView);
    if (view && columnOf(*view, schema::kId) >= 0) {
        const Result<bool> own = customerTextIsOwn(db);
        if (!own) {
            db.setSchemaNames(previous);
            return own.failure();
        }
        report.names.setCustomerTextIsOwn(*own);
        db.setSchemaNames(report.names);
    }
    return report;
}

QString missingObjectsMessage(const SchemaReport& report, const QString& dialect) {
    return QStringLiteral(
               "数据库缺少本程序需要的以下内容,不能登录:\n%1\n"
               "请数据库管理员按随程序提供的脚本 schema/%2.sql 补建后再启动程序。")
        .arg(report.missing.join(QLatin1Char('\n')), dialect);
}
