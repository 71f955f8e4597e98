#include "rental/Violations.h"

#include "audit/AuditLog.h"
#include "audit/Rights.h"
#include "data/CustomerMatch.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Transaction.h"

namespace {
const QString kAddAction = QStringLiteral("违章登记");
const QString kStateAction = QStringLiteral("违章处理");
const QString kBadState = QStringLiteral("处理状态“%1”无效。");
const QString kNoPlate = QStringLiteral("请输入车牌号码!");
const QString kNoTime = QStringLiteral("请输入违章时间!");
const QString kFutureTime = QStringLiteral("违章时间不能晚于现在!");
const QString kNotFound = QStringLiteral("该违章记录已不存在,可能已被其他柜台删除!");
}  // namespace

const QStringList& ViolationService::states() {
    static const QStringList all = {schema::kViolationPending, schema::kViolationPassedOn,
                                    schema::kViolationCustomerDone, schema::kViolationShopDone};
    return all;
}

ViolationService::Statement ViolationService::findRentalStatement(const QString& plate,
                                                                  const QDateTime& at) const {
    // A car's rentals never overlap, so only the one it began last before `at` can hold it; the
    // maximum is read off the (车牌ID, 租车时间) index.
    return {QStringLiteral("select r.{ID}, r.{合同编号}, r.{客户ID}, r.{租车时间}, r.{归还日期}, "
                           "r.{合同状态}, c.{客户名称}, c.{电话} from {%1} r "
                           "left join %2 on %3 "
                           "where r.{车牌ID} = ? and r.{租车时间} = (select max({租车时间}) "
                           "from {%1} where {车牌ID} = ? and {租车时间} <= ?) order by r.{ID}")
                .arg(schema::kContracts, customers::source(m_db),
                     customers::match(m_db, QStringLiteral("r.{客户ID}"))),
            {plate, plate, at}};
}

Result<std::optional<RentalMatch>> ViolationService::findRental(const QString& plate,
                                                                const QDateTime& at,
                                                                const QDateTime& now) const {
    const Statement lookup = findRentalStatement(plate, at);
    const Result<Recordset> rs = m_db.OpenRecordset(lookup.sql, lookup.values);
    if (!rs) return rs.failure();
    for (int r = 0; r < rs->recordCount(); ++r) {
        const QDateTime returned = rs->value(r, QStringLiteral("归还日期")).toDateTime();
        const bool open = rs->text(r, QStringLiteral("合同状态")) == schema::kContractOpen;
        const bool covers = returned.isValid() ? at <= returned : open && at <= now;
        if (!covers) continue;
        RentalMatch m;
        m.contractId = rs->value(r, QStringLiteral("ID")).toLongLong();
        m.contractNo = rs->text(r, QStringLiteral("合同编号"));
        m.customer = rs->text(r, QStringLiteral("客户ID"));
        m.customerName = rs->text(r, QStringLiteral("客户名称"));
        m.phone = rs->text(r, QStringLiteral("电话"));
        m.pickUp = rs->value(r, QStringLiteral("租车时间")).toDateTime();
        m.returned = returned;
        return std::optional<RentalMatch>(m);
    }
    return std::optional<RentalMatch>();
}

Result<qint64> ViolationService::add(const Actor& actor, const Violation& v,
                                     const QDateTime& now) {
    if (v.plate.trimmed().isEmpty()) return Failure{kNoPlate};
    if (!v.at.isValid()) return Failure{kNoTime};
    if (v.at > now) return Failure{kFutureTime};
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    if (!rights::mayWrite(actor, schema::kViolations, rights::Write::Add))
        return rights::refuse(m_db, tx, actor, kAddAction, schema::kViolations);
    const Result<std::optional<RentalMatch>> match = findRental(v.plate.trimmed(), v.at, now);
    if (!match) return match.failure();
    const QVariant contract = *match ? QVariant(qlonglong((*match)->contractId))
                                     : QVariant(QMetaType::fromType<qlonglong>());
    const Result<> inserted = m_db.ExeSql(
        QStringLiteral("insert into {%1} ({车牌ID}, {违章时间}, {违章地点}, {违章行为}, {罚款金额}, "
                       "{扣分}, {处理状态}, {合同ID}, {登记时间}, {经办人}) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(schema::kViolations),
        {v.plate.trimmed(), v.at, v.place, v.act, v.fine.sqlValue(), v.points,
         schema::kViolationPending, contract, now, actor.name});
    if (!inserted) return inserted.failure();
    qint64 id = -1;
    if (const Result<> logged =
            AuditLog::recordInsert(m_db, actor, kAddAction, schema::kViolations, &id);
        !logged)
        return logged.failure();
    if (const Result<> committed = tx.commit(); !committed) return committed.failure();
    return id;
}

Result<> ViolationService::setState(const Actor& actor, qint64 id, const QString& state) {
    if (!states().contains(state)) return Failure{kBadState.arg(state)};
    Transaction tx(m_db);
    if (!tx.isActive()) return tx.failure();
    const Result<AuditLog::Row> before = AuditLog::read(m_db, schema::kViolations, id);
    if (!before) return before.failure();
    if (before->isEmpty()) return Failure{kNotFound};
    if (!rights::mayWrite(actor, schema::kViolations, rights::Write::Change,
                          {QStringLiteral("处理状态")}, {state}, *before))
        return rights::refuse(m_db, tx, actor, kStateAction, schema::kViolations, id);
    const Result<> updated = m_db.ExeSql(
        QStringLiteral("update {%1} set {处理状态} = ? where {ID} = ?").arg(schema::kViolations),
        {state, id});
    if (!updated) return updated;
    if (const Result<> logged =
            AuditLog::record(m_db, actor, kStateAction, schema::kViolations, id, *before);
        !logged)
        return logged;
    return tx.commit();
}
