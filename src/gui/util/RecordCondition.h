#pragma once

#include <QString>
#include <optional>

class QWidget;

// How a list hands a record to its edit window: the window's "Tag" becomes " ID=" and the key,
// its caption "当前编辑记录 " followed by that condition. The key itself travels as a number,
// so edit windows bind it instead of pasting the condition into their statements.
QString recordConditionText(qint64 id);
void setRecordCondition(QWidget* editWindow, qint64 id);
// The key handed over, or nothing in add mode.
std::optional<qint64> recordIdOf(const QWidget* editWindow);
