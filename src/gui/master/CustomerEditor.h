#pragma once

#include "gui/master/MasterEditor.h"

// frm客户信息Edit: one row of 客户信息. The member type is picked from the member types.
class CustomerEditor : public MasterEditor {
    Q_OBJECT

public:
    explicit CustomerEditor(QWidget* parent = nullptr);

    static EditorFields editorFields();
};
