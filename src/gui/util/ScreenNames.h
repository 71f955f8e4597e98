#pragma once

#include <QString>
#include <QStringList>

// The window name of every screen the menus and lists open: the one place each is written.
namespace screens {

inline const QString kCarList = QStringLiteral("frm汽车Manage");
inline const QString kAdminList = QStringLiteral("frm管理员Manage");
inline const QString kMemberTypeList = QStringLiteral("frm会员类型Manage");
inline const QString kCustomerList = QStringLiteral("frm客户信息Manage");
inline const QString kRentalList = QStringLiteral("frm租车Manage");
inline const QString kReturnList = QStringLiteral("frm还车Manage");
inline const QString kQuery = QStringLiteral("frmFind");
inline const QString kAuditList = QStringLiteral("frm操作日志Manage");
inline const QString kBookingList = QStringLiteral("frm预订Manage");
inline const QString kViolationList = QStringLiteral("frm违章Manage");

inline const QString kCarEditor = QStringLiteral("frm汽车Edit");
inline const QString kAdminEditor = QStringLiteral("frm管理员Edit");
inline const QString kMemberTypeEditor = QStringLiteral("frm会员类型Edit");
inline const QString kCustomerEditor = QStringLiteral("frm客户信息Edit");
inline const QString kRentalEditor = QStringLiteral("frm租车Edit");
inline const QString kReturn = QStringLiteral("frm还车");
inline const QString kBookingEditor = QStringLiteral("frm预订Edit");
inline const QString kServiceEditor = QStringLiteral("frm保养登记");
inline const QString kViolationEditor = QStringLiteral("frm违章登记");
inline const QString kDailyClose = QStringLiteral("frm日结");
inline const QString kHoldList = QStringLiteral("frm违章押金");

inline QStringList lists() {
    return {kCarList,    kAdminList,  kMemberTypeList, kCustomerList,
            kRentalList, kReturnList, kQuery,          kAuditList, kBookingList, kViolationList};
}
inline QStringList editors() {
    return {kCarEditor,    kAdminEditor, kMemberTypeEditor, kCustomerEditor,
            kRentalEditor, kReturn,      kBookingEditor,    kServiceEditor, kViolationEditor, kDailyClose,
            kHoldList};
}

}  // namespace screens
