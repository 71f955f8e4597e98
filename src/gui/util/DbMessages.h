#pragma once

#include "util/Result.h"

// Every failure the clerk is told about goes through here: its text (the driver's own for a
// database failure) in an information box, "数据库操作失败。" when the driver gave none. Always
// returns false, so a handler can end with `return showError(result);`.
bool showError(const Failure& failure);

template <typename T>
bool showError(const Result<T>& result) {
    return showError(result.failure());
}
