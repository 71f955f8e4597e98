#pragma once

// Drives a master-data editor the way a clerk does: by control name.

#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

#include "gui/browse/UsrCombo.h"
#include "gui/support/Controls.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "support/TestDatabase.h"

namespace editordriver {

using controls::textOf;
using controls::type;

inline QPushButton* button(QWidget* editor, const char* name) {
    return controls::find<QPushButton>(editor, name);
}

inline QString focusedControl(QWidget* editor) {
    return controls::focused(editor);
}

// Every case starts on an empty shop with no message shown yet.
inline std::unique_ptr<TestDatabase> freshShop() {
    auto db = std::make_unique<TestDatabase>();
    DialogSeam::clear();
    return db;
}

// Opens the editor as a list or the menu would: with or without a record handed over.
template <class Editor>
std::unique_ptr<Editor> open(std::optional<qint64> id = std::nullopt) {
    auto editor = std::make_unique<Editor>();
    if (id) setRecordCondition(editor.get(), *id);
    editor->show();
    return editor;
}

}  // namespace editordriver
