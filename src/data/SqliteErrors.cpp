#include "data/SqliteErrors.h"

#include <sqlite3.h>
#include <QAtomicPointer>
#include <QDir>

namespace {

QAtomicPointer<BusyWaitObserver> g_observer;

}  // namespace

QString sqliteFailureText(int resultCode, const QString& file, const QString& driverText) {
    const QString shown = QDir::toNativeSeparators(file);
    QString text;
    switch (resultCode & 0xff) {
        case SQLITE_CANTOPEN:
            text = QStringLiteral(
                       "无法打开数据库文件 %1:文件所在的文件夹不存在或不能访问。"
                       "请检查 UserDefault.ini 中 SqlDataBase 的路径和文件夹的权限。")
                       .arg(shown);
            break;
        case SQLITE_NOTADB:
            text = QStringLiteral(
                       "文件 %1 不是本程序的数据库文件,或者已经损坏。"
                       "请检查 UserDefault.ini 中 SqlDataBase 指向的文件,"
                       "必要时从备份恢复。")
                       .arg(shown);
            break;
        case SQLITE_READONLY:
            text = QStringLiteral(
                       "数据库文件 %1 是只读的,不能保存。"
                       "请给文件和它所在的文件夹写入权限后重试。")
                       .arg(shown);
            break;
        case SQLITE_FULL:
            text =
                QStringLiteral("磁盘已满,不能写入数据库文件 %1。请腾出磁盘空间后重试。").arg(shown);
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            text = QStringLiteral(
                       "数据库文件 %1 正被另一个程序锁定。"
                       "请稍后重试,或关闭正在使用这个文件的程序。")
                       .arg(shown);
            break;
        default:
            return {};
    }
    if (!driverText.isEmpty()) text += QLatin1Char('\n') + driverText;
    return text;
}

void setBusyWaitObserver(BusyWaitObserver* observer) {
    g_observer.storeRelease(observer);
}

BusyWaitObserver* busyWaitObserver() {
    return g_observer.loadAcquire();
}
