#pragma once

#include "gui/master/MasterEditor.h"

// frm会员类型Edit: one row of 会员类型信息, a member type and its discount rate.
class MemberTypeEditor : public MasterEditor {
    Q_OBJECT

public:
    explicit MemberTypeEditor(QWidget* parent = nullptr);

    static EditorFields editorFields();
};
