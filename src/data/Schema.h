#pragma once

#include <QString>

// Names of the database's tables, views, columns and status values. The database is shared with
// other desks and tools, so these texts are a contract and never change.
namespace schema {

// The version of the database's structure this program speaks; see schema/upgrade-<N>-*.sql.
constexpr int kSchemaVersion = 10;
// The step that gave administrators their role.
constexpr int kRolesVersion = 6;
// The step that added the car's papers, the licences and the services.
constexpr int kPapersVersion = 7;
// The step that added the violations, the ledger of payments and the violation deposit.
constexpr int kLedgerVersion = 8;
inline const QString kVersionTable = QStringLiteral("数据库版本");
inline const QString kVersionColumn = QStringLiteral("版本");

inline const QString kCars = QStringLiteral("车辆信息");
inline const QString kAdmins = QStringLiteral("管理员信息");
inline const QString kMemberTypes = QStringLiteral("会员类型信息");
inline const QString kCustomers = QStringLiteral("客户信息");
inline const QString kContracts = QStringLiteral("汽车租赁信息");
inline const QString kRentalModes = QStringLiteral("租赁模式");
inline const QString kCustomerView = QStringLiteral("viw客户信息");
inline const QString kFindView = QStringLiteral("vFind");
inline const QString kBookings = QStringLiteral("预订信息");
inline const QString kAuditLog = QStringLiteral("操作日志");
inline const QString kServices = QStringLiteral("保养记录");
inline const QString kViolations = QStringLiteral("违章记录");
inline const QString kLedger = QStringLiteral("收付款记录");
inline const QString kViolationHolds = QStringLiteral("违章押金");

inline const QString kId = QStringLiteral("ID");

// 管理员信息: the account's name and role ("店长" or "店员", see audit/Actor.h).
inline const QString kAdminName = QStringLiteral("名称");
inline const QString kRoleColumn = QStringLiteral("角色");
// A car's papers and service interval (车辆信息), yyyy-MM-dd dates valid through their last day.
inline const QString kCompulsoryInsuranceEnd = QStringLiteral("交强险到期日");
inline const QString kCommercialInsuranceEnd = QStringLiteral("商业险到期日");
inline const QString kInspectionEnd = QStringLiteral("年检到期日");
inline const QString kServiceIntervalKm = QStringLiteral("保养间隔公里");
inline const QString kServiceIntervalMonths = QStringLiteral("保养间隔月");
inline const QString kCarLicenceClass = QStringLiteral("准驾车型");
// A customer's driving licence (客户信息).
inline const QString kLicenceNumber = QStringLiteral("驾驶证号");
inline const QString kLicenceClass = QStringLiteral("驾驶证准驾车型");
inline const QString kLicenceEnd = QStringLiteral("驾驶证有效期至");
// A contract's second driver (汽车租赁信息): a customer's display text, as 客户ID holds it.
inline const QString kSecondDriver = QStringLiteral("第二驾驶人ID");
// A service (保养记录).
inline const QString kServiceDate = QStringLiteral("保养日期");
inline const QString kServiceOdometer = QStringLiteral("保养里程");
inline const QString kServiceItems = QStringLiteral("保养项目");
inline const QString kServiceCost = QStringLiteral("保养费用");

// Car status (汽车状态).
inline const QString kCarAvailable = QStringLiteral("正常");
inline const QString kCarInUse = QStringLiteral("使用中");
inline const QString kCarRepair = QStringLiteral("维修");

// Contract status (合同状态).
inline const QString kContractOpen = QStringLiteral("出租");
inline const QString kContractReturned = QStringLiteral("归还");

// Booking status (预订状态).
inline const QString kBookingOpen = QStringLiteral("预订");
inline const QString kBookingDone = QStringLiteral("完成");
inline const QString kBookingCancelled = QStringLiteral("取消");

// The rule that keeps two open bookings of one car apart (PostgreSQL); the driver's text of a
// refused write names it.
inline const QString kBookingExclusion = QStringLiteral("ex_预订信息_车辆时段");

// Violation state (处理状态).
inline const QString kViolationPending = QStringLiteral("待处理");
inline const QString kViolationPassedOn = QStringLiteral("已转客户");
inline const QString kViolationCustomerDone = QStringLiteral("客户已处理");
inline const QString kViolationShopDone = QStringLiteral("本店处理");

// Ledger row type (类型).
inline const QString kPayDeposit = QStringLiteral("押金");
inline const QString kPayTopUp = QStringLiteral("补交");
inline const QString kPayRefund = QStringLiteral("退款");
inline const QString kPayHold = QStringLiteral("违章押金留存");
inline const QString kPayHoldRelease = QStringLiteral("违章押金退还");
inline const QString kPayFine = QStringLiteral("违章罚款");

// Payment method (支付方式).
inline const QString kMethodCash = QStringLiteral("现金");
inline const QString kMethodWeChat = QStringLiteral("微信");
inline const QString kMethodAlipay = QStringLiteral("支付宝");
inline const QString kMethodCard = QStringLiteral("银行卡");
inline const QString kMethodOther = QStringLiteral("其他");

// Violation deposit hold state (违章押金.状态).
inline const QString kHoldKept = QStringLiteral("留存");
inline const QString kHoldReleased = QStringLiteral("已退还");

// Rental modes; a mode's tariff column is its name followed by "金".
inline const QString kModeDaily = QStringLiteral("日租");
inline const QString kModeWeekly = QStringLiteral("周租");
inline const QString kModeMonthly = QStringLiteral("月租");

}  // namespace schema
