#include "util/Helpers.h"

#include "util/NumberText.h"

QString AppTitle() {
    return QStringLiteral("青桐汽车租赁管理系统");
}

QString appShortName() {
    return QStringLiteral("青桐租车");
}

bool IsNumberText(const QString& text) {
    static const QString allowed = QStringLiteral("0123456789.-+");
    for (const QChar c : halfWidth(text))
        if (!allowed.contains(c)) return false;
    return true;
}

QString NewSerialNo(const QDateTime& now) {
    return now.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(now.date().month()) +
           QString::number(now.time().second());
}
