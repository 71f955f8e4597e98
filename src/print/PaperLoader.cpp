#include "print/PaperLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/CustomerMatch.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include "print/PaperTexts.h"
#include "rental/FeeLookup.h"
#include "rental/Money.h"
#include "rental/RentalContract.h"
#include "rental/RentalService.h"
#include "rental/StoredAmount.h"
#include "rental/ViolationHold.h"
#include "reports/ReportTable.h"
#include "util/Helpers.h"
#include "util/TextEncoding.h"

namespace {

const QString kTermsFileName = QStringLiteral("合同条款.txt");

Result<RentalContract> contractByNumber(Database& db, const QString& contractNo) {
    const FirstValue id = db.GetFirstValue(
        QStringLiteral("select max({ID}) from {%1} where {合同编号} = ?").arg(schema::kContracts),
        {contractNo});
    if (id.failed()) return id.failure();
    if (!id.hasValue()) return Failure{kNoSuchContractMessage.arg(contractNo)};
    RentalContract c;
    const RentalService::Status loaded =
        RentalService(db).loadContract(id.value().toLongLong(), &c);
    if (!loaded) return loaded.failure;
    return c;
}

// A customer no longer listed keeps at least the name the contract was written for. The row is
// the table's: a shop's own view may show no more than the text and the member type.
Result<CustomerInfo> customerOf(Database& db, const QString& customerText) {
    const Result<Recordset> rs = db.OpenRecordset(
        QStringLiteral("select c.{客户名称}, c.{身份证号}, c.{电话}, c.{会员类型}, c.{%1}, c.{%2}, "
                       "c.{%3} from %4 where %5")
            .arg(schema::kLicenceNumber, schema::kLicenceClass, schema::kLicenceEnd,
                 customers::source(db), customers::match(db, QStringLiteral("?"))),
        {customerText});
    if (!rs) return rs.failure();
    CustomerInfo info;
    if (rs->isEmpty()) {
        info.name = customerText;
        return info;
    }
    info.name = rs->text(0, QStringLiteral("客户名称"));
    info.idCard = rs->text(0, QStringLiteral("身份证号"));
    info.phone = rs->text(0, QStringLiteral("电话"));
    info.memberType = rs->text(0, QStringLiteral("会员类型"));
    info.licenceNumber = rs->text(0, schema::kLicenceNumber);
    info.licenceClass = rs->text(0, schema::kLicenceClass);
    info.licenceEnd = rs->text(0, schema::kLicenceEnd);
    return info;
}

Result<CarInfo> carOf(Database& db, const QString& plate) {
    const Result<Recordset> rs = db.OpenRecordset(
        QStringLiteral("select {车辆类型}, {车辆名称}, {车辆颜色} from {%1} where {车牌号码} = ?")
            .arg(schema::kCars),
        {plate});
    if (!rs) return rs.failure();
    CarInfo info;
    info.plate = plate;
    if (!rs->isEmpty()) {
        info.type = rs->text(0, QStringLiteral("车辆类型"));
        info.name = rs->text(0, QStringLiteral("车辆名称"));
        info.colour = rs->text(0, QStringLiteral("车辆颜色"));
    }
    return info;
}

}  // namespace

ShopInfo shopInfo() {
    ShopInfo shop;
    shop.name = settings::ReadSetting(settings::kShopName);
    if (shop.name.isEmpty()) shop.name = AppTitle();
    shop.address = settings::ReadSetting(settings::kShopAddress);
    shop.phone = settings::ReadSetting(settings::kShopPhone);
    return shop;
}

QString rentalTermsPath() {
    return QFileInfo(settings::settingsFilePath()).dir().filePath(kTermsFileName);
}

QString defaultRentalTerms() {
    return QStringLiteral(
        "一、承租人须持本人有效身份证件及驾驶证租车,车辆仅限承租人本人驾驶,"
        "不得转租、转借或用于违法活动。\n"
        "二、承租人应按约定时间、地点还车;逾期还车按小时收取超时费用,并从押金中结算。\n"
        "三、租赁期间的燃油费、违章罚款及因承租人原因造成的车辆损坏维修费用由承租人承担。\n"
        "四、车辆发生事故或故障时,承租人应立即通知出租方并报警,不得私自修理。\n"
        "五、押金在还车结算后多退少补;本合同一式两份,双方签字后生效。");
}

namespace {
const QString kTermsNotPlainMessage = QStringLiteral("合同条款文件 %1 不是普通文件。");
}  // namespace

Result<QString> rentalTerms() {
    const QString path = rentalTermsPath();
    const QString shown = QDir::toNativeSeparators(path);
    // Opened without waiting, so a pipe or a device at the name is refused at once, and checked
    // on the descriptor that is then read. A link is not followed: whoever planted it would
    // choose what every contract says.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return defaultRentalTerms();
        if (errno == ELOOP) return Failure{kTermsNotPlainMessage.arg(shown)};
        return Failure{QStringLiteral("无法读取合同条款文件 %1: %2")
                           .arg(shown, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failure{
            QStringLiteral("无法读取合同条款文件 %1: %2").arg(shown, file.errorString())};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Failure{kTermsNotPlainMessage.arg(shown)};
    // Each message in one arg(): the path may hold a "%1" of its own.
    if (st.st_size > papertexts::kMaxTermsBytes)
        return Failure{QStringLiteral("合同条款文件 %1 过大(%2 字节),最多 %3 字节。")
                           .arg(shown, QString::number(qint64(st.st_size)),
                                QString::number(papertexts::kMaxTermsBytes))};
    const QByteArray bytes = file.read(papertexts::kMaxTermsBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Failure{
            QStringLiteral("无法读取合同条款文件 %1: %2").arg(shown, file.errorString())};
    if (bytes.size() > papertexts::kMaxTermsBytes)  // grown since it was measured
        return Failure{QStringLiteral("合同条款文件 %1 过大,最多 %2 字节。")
                           .arg(shown, QString::number(papertexts::kMaxTermsBytes))};
    const std::optional<textencoding::Decoded> decoded = textencoding::decode(bytes);
    // Bytes that are neither still print, with the marks of what could not be read.
    const QString text = (decoded ? decoded->text : QString::fromUtf8(bytes)).trimmed();
    if (text.size() > papertexts::kMaxTerms)
        return Failure{QStringLiteral("合同条款文件 %1 过长(%2 字),合同最多打印 %3 字。")
                           .arg(shown, QString::number(text.size()),
                                QString::number(papertexts::kMaxTerms))};
    return text.isEmpty() ? defaultRentalTerms() : text;
}

namespace {

const QString kNotRecorded = QStringLiteral("未记录");

ConditionInfo conditionOf(const HandOver& h) {
    ConditionInfo c;
    c.odometer = h.odometerKm ? QStringLiteral("%1 公里").arg(*h.odometerKm) : kNotRecorded;
    c.fuel = h.fuelEighths ? QStringLiteral("%1/%2").arg(*h.fuelEighths).arg(handover::kFullTank)
                           : kNotRecorded;
    c.damage = h.damage;
    return c;
}

}  // namespace

Result<ContractPaper> loadContractPaper(Database& db, const Actor& clerk, const QString& contractNo,
                                        const QString& explanation) {
    const Result<RentalContract> c = contractByNumber(db, contractNo);
    if (!c) return c.failure();
    const Result<CustomerInfo> customer = customerOf(db, c->customer);
    if (!customer) return customer.failure();
    const Result<CarInfo> car = carOf(db, c->plate);
    if (!car) return car.failure();

    ContractPaper p;
    if (!c->secondDriver.trimmed().isEmpty()) {
        const Result<CustomerInfo> second = customerOf(db, c->secondDriver);
        if (!second) return second.failure();
        p.secondDriver = *second;
    }
    p.shop = shopInfo();
    p.contractNo = c->contractNo;
    p.printedAt = QDateTime::currentDateTime();
    p.customer = *customer;
    p.car = *car;
    p.mode = c->mode;
    p.pickUp = c->pickUp;
    p.plannedReturn = c->plannedReturn;
    p.fee = c->fee.value_or(Money());
    p.deposit = c->depositCollected.value_or(Money());
    if (!explanation.isEmpty()) {
        p.feeLines = explanation.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    } else {
        FeeInput input;
        input.plate = c->plate;
        input.customer = c->customer;
        input.mode = c->mode.trimmed();
        input.start = c->pickUp;
        input.end = c->plannedReturn;
        // A contract whose car or customer has gone is still printed, without the explanation.
        const FeeResult fee = FeeLookup(db).price(input);
        if (fee.ok()) p.feeLines = QStringList{fee.lines().join(QString())};
    }
    p.out = conditionOf(c->out);
    const Result<QString> terms = rentalTerms();
    if (!terms) return terms.failure();
    p.terms = *terms;
    p.clerk = clerk.name;
    if (const Result<> fits = papertexts::check(p); !fits) return fits.failure();
    return p;
}

Result<ReceiptPaper> loadReceiptPaper(Database& db, const Actor& clerk, const QString& contractNo,
                                      const ReturnRecord* pending) {
    const Result<RentalContract> c = contractByNumber(db, contractNo);
    if (!c) return c.failure();
    if (!pending && c->status != schema::kContractReturned)
        return Failure{kNotReturnedMessage.arg(contractNo)};
    const Result<CustomerInfo> customer = customerOf(db, c->customer);
    if (!customer) return customer.failure();
    const Result<CarInfo> car = carOf(db, c->plate);
    if (!car) return car.failure();
    const Result<StoredAmount> overtimePrice = FeeLookup(db).overtimePrice(c->plate);
    if (!overtimePrice) return overtimePrice.failure();

    ReturnRecord r;
    if (pending) {
        r = *pending;
    } else {
        r.pickUp = c->pickUp;
        r.plannedReturn = c->plannedReturn;
        r.actualReturn = c->actualReturn;
        r.fuel = c->fuel.value_or(Money());
        r.fine = c->fine.value_or(Money());
        r.repair = c->repair.value_or(Money());
        r.overtimeHours = c->overtimeHours.value_or(0.0);
        r.other = c->other.value_or(Money());
        r.remark = c->remark;
        r.actualCharge = c->actualCharge.value_or(Money());
        r.back = c->back;
    }

    ReceiptPaper p;
    p.shop = shopInfo();
    p.contractNo = c->contractNo;
    p.printedAt = QDateTime::currentDateTime();
    p.customer = *customer;
    p.car = *car;
    p.mode = c->mode;
    p.pickUp = r.pickUp;
    p.actualReturn = r.actualReturn;
    p.fuel = r.fuel;
    p.fine = r.fine;
    p.repair = r.repair;
    p.other = r.other;
    p.overtimeHours = r.overtimeHours;
    p.overtimePrice = *overtimePrice;
    // Rounded as the return window rounds it.
    p.overtime = overtimePrice->times(r.overtimeHours);
    p.actualCharge = r.actualCharge;
    // The rent is what the actual charge holds besides the charges listed with it.
    p.rent = p.actualCharge - p.fuel - p.fine - p.repair - p.other - p.overtime;
    p.deposit = c->depositCollected.value_or(Money());
    const Money difference = p.deposit - p.actualCharge;
    p.outcome = difference > Money()   ? ReceiptPaper::Outcome::Change
                : difference < Money() ? ReceiptPaper::Outcome::TopUp
                                       : ReceiptPaper::Outcome::Even;
    p.settlement = difference < Money() ? -difference : difference;
    if (pending) {
        p.violationHold = holdFor(difference, pending->violationDeposit);
        p.holdDue = holdDueDate(pending->actualReturn, pending->holdDays);
    } else {
        const Result<std::optional<Hold>> hold = HoldService(db).holdOfNumber(contractNo);
        if (!hold) return hold.failure();
        if (*hold) {
            p.violationHold = (*hold)->amount;
            p.holdDue = (*hold)->due;
        }
    }
    p.remark = r.remark;
    p.out = conditionOf(c->out);
    p.back = conditionOf(r.back);
    const std::optional<qint64> driven = handover::distanceKm(c->out, r.back);
    p.distance = driven ? QStringLiteral("%1 公里").arg(*driven) : kNotRecorded;
    const std::optional<int> used = handover::fuelUsedEighths(c->out, r.back);
    p.fuelChange = !used       ? kNotRecorded
                   : *used > 0 ? QStringLiteral("少 %1 格").arg(*used)
                   : *used < 0 ? QStringLiteral("多 %1 格").arg(-*used)
                               : QStringLiteral("相同");
    p.clerk = clerk.name;
    if (const Result<> fits = papertexts::check(p); !fits) return fits.failure();
    return p;
}

Result<HoldReleasePaper> loadHoldReleasePaper(Database& db, const Actor& clerk, qint64 contractId) {
    HoldService holds(db);
    const Result<std::optional<Hold>> hold = holds.holdOf(contractId);
    if (!hold) return hold.failure();
    if (!*hold) return Failure{HoldService::kNotFoundMessage};
    const Hold& h = **hold;
    if (h.state != schema::kHoldReleased) return Failure{kHoldNotReleasedMessage.arg(h.contractNo)};
    RentalContract c;
    const RentalService::Status loaded = RentalService(db).loadContract(contractId, &c);
    if (!loaded) return loaded.failure;
    const Result<CustomerInfo> customer = customerOf(db, c.customer);
    if (!customer) return customer.failure();
    const Result<Recordset> fines = db.OpenRecordset(
        QStringLiteral("select {违章时间}, {违章地点}, {违章行为}, {罚款金额} from {%1} "
                       "where {合同ID} = ? and {处理状态} in (?, ?) order by {违章时间}, {ID}")
            .arg(schema::kViolations),
        {contractId, schema::kViolationPending, schema::kViolationShopDone});
    if (!fines) return fines.failure();
    // The release books its rows with the method the clerk chose.
    const FirstValue method = db.GetFirstValue(
        QStringLiteral("select {支付方式} from {%1} where {合同ID} = ? and {类型} in (?, ?) "
                       "order by {ID} desc")
            .arg(schema::kLedger),
        {contractId, schema::kPayHoldRelease, schema::kPayFine});
    if (method.failed()) return method.failure();

    HoldReleasePaper p;
    p.shop = shopInfo();
    p.contractNo = c.contractNo;
    p.printedAt = QDateTime::currentDateTime();
    p.customer = *customer;
    p.plate = c.plate;
    p.held = h.amount;
    p.kept = h.kept;
    p.due = h.due;
    for (int r = 0; r < fines->recordCount(); ++r)
        p.fines.append(
            {fines->value(r, QStringLiteral("违章时间")).toDateTime(),
             fines->text(r, QStringLiteral("违章地点")), fines->text(r, QStringLiteral("违章行为")),
             moneyFromStored(fines->value(r, QStringLiteral("罚款金额"))).value_or(Money())});
    p.finesTaken = h.finesTaken;
    const HoldRelease settled{h.amount, h.finesTaken, h.released};
    p.refunded = settled.refunded();
    p.owed = settled.owed();
    p.method = method.hasValue() ? method.value().toString() : QString();
    p.releasedAt = h.released;
    p.clerk = clerk.name;
    if (const Result<> fits = papertexts::check(p); !fits) return fits.failure();
    return p;
}

ReportPaper reportPaperOf(const ReportTable& table, const QDateTime& printedAt) {
    ReportPaper paper;
    paper.shop = shopInfo();
    paper.title = table.title;
    paper.period = table.period;
    paper.printedAt = printedAt;
    for (const ReportTable::Column& c : table.columns) paper.headers << c.header;
    for (int r = 0; r < table.rows.size(); ++r) {
        QStringList row;
        for (int c = 0; c < table.columns.size(); ++c) row << table.text(r, c);
        paper.rows << row;
    }
    paper.notes = table.notes;
    return paper;
}
