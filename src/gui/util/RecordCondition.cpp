#include "gui/util/RecordCondition.h"

#include <QVariant>
#include <QWidget>

#include "gui/util/WindowHelpers.h"

namespace {
constexpr char kRecordIdProperty[] = "recordId";
}

QString recordConditionText(qint64 id) {
    return QStringLiteral(" ID=") + QString::number(id);
}

void setRecordCondition(QWidget* editWindow, qint64 id) {
    editWindow->setProperty(kTagProperty, recordConditionText(id));
    editWindow->setProperty(kRecordIdProperty, id);
    editWindow->setWindowTitle(QStringLiteral("当前编辑记录 ") + recordConditionText(id));
}

std::optional<qint64> recordIdOf(const QWidget* editWindow) {
    const QVariant v = editWindow->property(kRecordIdProperty);
    if (!v.isValid()) return std::nullopt;
    return v.toLongLong();
}
