#include "rental/ViolationHold.h"

#include "audit/AuditLog.h"
#include "audit/Rights.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include "data/Transaction.h"
#include "rental/Ledger.h"
#include "rental/StoredAmount.h"
#include "util/WriteStatus.h"

namespace {
const QString kKeepAction = QStringLiteral("违章押金留存");
const QString kReleaseAction = QStringLiteral("退还违章押金");
const QString kBadSetting = QStringLiteral("设置文件 %1 中 %2 的值“%3”无效:%4");

Hold holdAt(const Recordset& rs, int r) {
    Hold h;
    h.contractId = rs.value(r, QStringLiteral("合同ID")).toLongLong();
    h.contractNo = rs.text(r, QStringLiteral("合同编号"));
    h.customer = rs.text(r, QStringLiteral("客户ID"));
    h.amount = Money::fromCents(rs.value(r, QStringLiteral("留存金额")).toLongLong());
    h.kept = rs.value(r, QStringLiteral("留存时间")).toDateTime();
    h.due = rs.value(r, QStringLiteral("到期日期")).toDateTime().date();
    h.state = rs.text(r, QStringLiteral("状态"));
    h.released = rs.value(r, QStringLiteral("退还时间")).toDateTime();
    h.finesTaken = Money::fromCents(rs.value(r, QStringLiteral("扣除罚款")).toLongLong());
    return h;
}

const QString kHoldColumns = QStringLiteral(
    "select h.{合同ID}, r.{合同编号}, r.{客户ID}, h.{留存金额}, h.{留存时间}, h.{到期日期}, "
    "h.{状态}, h.{退还时间}, h.{扣除罚款} from {%1} h left join {%2} r on r.{ID} = h.{合同ID} ");
}  // namespace

Result<HoldSetting> HoldSetting::read() {
    HoldSetting s;
    const QString amount = settings::ReadSetting(kAmountKey).trimmed();
    if (!amount.isEmpty()) {
        const std::optional<Money> m = amountInput(amount);
        if (!m)
            return Failure{kBadSetting.arg(settings::settingsFilePath(), kAmountKey, amount,
                                           QStringLiteral("应为不小于 0 的金额"))};
        s.amount = *m;
    }
    const QString days = settings::ReadSetting(kDaysKey).trimmed();
    if (!days.isEmpty()) {
        bool ok = false;
        const int n = days.toInt(&ok);
        if (!ok || n < 0)
            return Failure{kBadSetting.arg(settings::settingsFilePath(), kDaysKey, days,
                                           QStringLiteral("应为不小于 0 的天数"))};
        s.days = n;
    }
    return s;
}

Money holdFor(Money refund, Money setting) {
    if (refund <= Money() || setting <= Money()) return Money();
    return setting < refund ? setting : refund;
}

QString holdLine(Money amount, const QDate& due) {
    return QStringLiteral("违章押金(留存):%1 元,%2 到期")
        .arg(amount.fixedText(), due.toString(QStringLiteral("yyyy-MM-dd")));
}

QDate holdDueDate(const QDateTime& returned, int days) { return returned.date().addDays(days); }

Result<> HoldService::keep(Database& db, const Actor& actor, qint64 contractId, Money amount,
                           const QDateTime& at, const QDate& due) {
    const Result<> inserted = db.ExeSql(
        QStringLiteral("insert into {%1} ({合同ID}, {留存金额}, {留存时间}, {到期日期}, {状态}, "
                       "{经办人}) values (?, ?, ?, ?, ?, ?)")
            .arg(schema::kViolationHolds),
        {contractId, qlonglong(amount.cents()), at, QDateTime(due, QTime(0, 0)), schema::kHoldKept,
         actor.name});
    if (!inserted) return inserted;
    return AuditLog::recordInsert(db, actor, kKeepAction, schema::kViolationHolds);
}

Result<QList<Hold>> HoldService::dueBy(const QDate& day) {
    return keptHolds(QStringLiteral(" and h.{到期日期} <= ?"), {QDateTime(day, QTime(0, 0))});
}

Result<QList<Hold>> HoldService::kept() {
    return keptHolds(QString(), {});
}

Result<QList<Hold>> HoldService::keptHolds(const QString& where, const QVariantList& values) {
    const Result<Recordset> rs = m_db.OpenRecordset(
        kHoldColumns.arg(schema::kViolationHolds, schema::kContracts) +
            QStringLiteral("where h.{状态} = ?") + where +
            QStringLiteral(" order by h.{到期日期}, h.{ID}"),
        QVariantList{schema::kHoldKept} + values);
    if (!rs) return rs.failure();
    QList<Hold> holds;
    for (int r = 0; r < rs->recordCount(); ++r) holds << holdAt(*rs, r);
    return holds;
}

Result<std::optional<Hold>> HoldService::holdOf(qint64 contractId) {
    return firstHold(QStringLiteral("where h.{合同ID} = ?"), contractId);
}

Result<std::optional<Hold>> HoldService::holdOfNumber(const QString& contractNo) {
    return firstHold(QStringLiteral("where r.{合同编号} = ?"), contractNo);
}

Result<std::optional<Hold>> HoldService::firstHold(const QString& where, const QVariant& key) {
    const Result<Recordset> rs = m_db.OpenRecordset(
        kHoldColumns.arg(schema::kViolationHolds, schema::kContracts) + where, {key});
    if (!rs) return rs.failure();
    if (rs->isEmpty()) return std::optional<Hold>();
    return std::optional<Hold>(holdAt(*rs, 0));
}

Result<HoldService::Fines> HoldService::chargedFines(qint64 contractId) {
    const Result<Recordset> rs = m_db.OpenRecordset(
        QStringLiteral("select {罚款金额}, {违章时间}, {违章地点} from {%1} "
                       "where {合同ID} = ? and {处理状态} in (?, ?)")
            .arg(schema::kViolations),
        {contractId, schema::kViolationPending, schema::kViolationShopDone});
    if (!rs) return rs.failure();
    Fines fines;
    for (int r = 0; r < rs->recordCount(); ++r) {
        const QVariant stored = rs->value(r, QStringLiteral("罚款金额"));
        // No amount at all is no fine; one that is no amount would be taken as none and refund
        // the customer what the shop has to pay.
        if (stored.isNull()) continue;
        const std::optional<Money> fine = moneyFromStored(stored);
        if (!fine) {
            const QDateTime when = rs->value(r, QStringLiteral("违章时间")).toDateTime();
            fines.unreadable = kUnreadableFineMessage.arg(
                when.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                rs->text(r, QStringLiteral("违章地点")), rs->text(r, QStringLiteral("罚款金额")));
            return fines;
        }
        fines.total = fines.total + *fine;
    }
    return fines;
}

Result<Money> HoldService::finesOf(qint64 contractId) {
    const Result<Fines> fines = chargedFines(contractId);
    if (!fines) return fines.failure();
    if (!fines->unreadable.isEmpty()) return Failure{fines->unreadable};
    return fines->total;
}

HoldService::Status HoldService::release(const Actor& actor, qint64 contractId,
                                         const QString& method, const QDateTime& at,
                                         HoldRelease* out) {
    if (!ledger::isPaymentMethod(method)) return {Outcome::NoMethod, {ledger::kNoMethodMessage}};
    const auto failed = [](const Failure& f) {
        if (f.kind == Failure::Kind::NotPermitted) return Status{Outcome::NotPermitted, f};
        return failedWrite<Status>(f);
    };
    Transaction tx(m_db);
    if (!tx.isActive()) return failed(tx.failure());
    const FirstValue id = m_db.GetFirstValue(
        QStringLiteral("select {ID} from {%1} where {合同ID} = ?").arg(schema::kViolationHolds),
        {contractId});
    if (id.failed()) return failed(id.failure());
    if (id.isNoRow()) return {Outcome::NotFound, {kNotFoundMessage}};
    const Result<AuditLog::Row> before =
        AuditLog::read(m_db, schema::kViolationHolds, id.value().toLongLong());
    if (!before) return failed(before.failure());
    if (!rights::mayWrite(actor, schema::kViolationHolds, rights::Write::Change,
                          {QStringLiteral("状态")}, {schema::kHoldReleased}, *before))
        return failed(rights::refuse(m_db, tx, actor, kReleaseAction, schema::kViolationHolds,
                                     id.value()));
    // The claim comes first: it takes the row, so a second desk waits here and then finds the
    // hold released.
    const Result<> claimed = m_db.ExeSql(
        QStringLiteral("update {%1} set {状态} = ?, {退还时间} = ?, {退还经办人} = ? "
                       "where {合同ID} = ? and {状态} = ?")
            .arg(schema::kViolationHolds),
        {schema::kHoldReleased, at, actor.name, contractId, schema::kHoldKept});
    if (!claimed) return failed(claimed.failure());
    if (claimed.rowsAffected() != 1)
        return {Outcome::AlreadyReleased, {kAlreadyReleasedMessage}};
    const FirstValue held = m_db.GetFirstValue(
        QStringLiteral("select {留存金额} from {%1} where {合同ID} = ?").arg(schema::kViolationHolds),
        {contractId});
    if (!held.hasValue()) return failed(held.failure());
    const Result<Fines> fines = chargedFines(contractId);
    if (!fines) return failed(fines.failure());
    if (!fines->unreadable.isEmpty()) return {Outcome::UnreadableFine, {fines->unreadable}};
    HoldRelease settled{Money::fromCents(held.value().toLongLong()), fines->total, at};
    if (const Result<> noted =
            m_db.ExeSql(QStringLiteral("update {%1} set {扣除罚款} = ? where {合同ID} = ?")
                            .arg(schema::kViolationHolds),
                        {qlonglong(settled.fines.cents()), contractId});
        !noted)
        return failed(noted.failure());
    if (const Result<> logged = AuditLog::record(m_db, actor, kReleaseAction,
                                                 schema::kViolationHolds,
                                                 id.value().toLongLong(), *before);
        !logged)
        return failed(logged.failure());
    for (const auto& [type, amount] :
         {std::pair{schema::kPayHoldRelease, -settled.held}, std::pair{schema::kPayFine, settled.fines}}) {
        if (const Result<> booked = ledger::append(m_db, actor, contractId, at, type, amount, method);
            !booked)
            return failed(booked.failure());
    }
    if (const Result<> committed = tx.commit(); !committed) return failed(committed.failure());
    if (out) *out = settled;
    return {};
}
