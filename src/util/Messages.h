#pragma once

#include <QString>

// The texts the user meets in more than one window: each is written here once.
namespace msg {

inline const QString kRequired = QStringLiteral("必填项,不允许为空!");
inline const QString kMustBeNumber = QStringLiteral("必须填写数字!");
inline const QString kDatabaseFailed = QStringLiteral("数据库操作失败。");
inline const QString kDatabaseBusy = QStringLiteral("数据库正忙,请稍后再试!");
inline const QString kConnectionLost = QStringLiteral("与数据库服务器的连接已中断:%1");
inline const QString kAskDelete = QStringLiteral("是否删除该记录?");
inline const QString kAddedAskContinue = QStringLiteral("新增记录成功,是否继续新增?");
inline const QString kAskPrint = QStringLiteral("是否打印?");
inline const QString kAddModeCannotDelete = QStringLiteral("新增模式,无法删除指定记录!");
inline const QString kChangedByAnotherDesk =
    QStringLiteral("该记录已被其他柜台修改,请关闭后重新打开!");
inline const QString kManagerOnly = QStringLiteral("没有权限:此操作需由店长完成。");
inline const QString kLastManager =
    QStringLiteral("至少要有一位店长:不能删除最后一位店长,也不能把他改为店员!");
inline const QString kCannotHashPassword = QStringLiteral("无法生成密码散列。");
inline const QString kAskServerPassword = QStringLiteral("请输入您的sqlserver登陆的密码!");

}  // namespace msg

// Captions shared by several windows.
namespace caption {

inline const QString kRequiredNote = QStringLiteral("(*)为必填项");
inline const QString kAdd = QStringLiteral("添加(&A)");
inline const QString kSave = QStringLiteral("保存(&S)");
inline const QString kDelete = QStringLiteral("删除(&D)");
inline const QString kClose = QStringLiteral("关闭(&C)");
inline const QString kCancel = QStringLiteral("取消");
// The standard buttons of message and input boxes, whether or not Qt's translation is there.
inline const QString kOk = QStringLiteral("确定");
inline const QString kYes = QStringLiteral("是");
inline const QString kNo = QStringLiteral("否");
inline const QString kTotal = QStringLiteral("合计费用");
// A booking's period, in its list and its editor alike.
inline const QString kBookingStart = QStringLiteral("开始时间");
inline const QString kBookingEnd = QStringLiteral("结束时间");
// The audit trail's menu command and its list window.
inline const QString kAuditLog = QStringLiteral("操作日志");

}  // namespace caption
