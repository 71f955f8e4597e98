#include "gui/master/MemberTypeEditor.h"

#include "data/Schema.h"
#include "gui/util/ScreenNames.h"

MemberTypeEditor::MemberTypeEditor(QWidget* parent) : MasterEditor(editorFields(), parent) {}

EditorFields MemberTypeEditor::editorFields() {
    using F = FieldRow;
    EditorFields form{screens::kMemberTypeEditor, QStringLiteral("会员类型信息编辑"),
                      schema::kMemberTypes};
    form.setFields({
        {"会员类型名称(*)", "Text2", "会员类型名称", 0, 0, F::Required},
        {"打折率(*)", "Text3", "打折率", 0, 1, F::Required | F::Digits},
    });
    form.managersAdd = true;  // a member type is added with its rate
    return form;
}
