#include "gui/master/MemberTypeEditor.h"

#include "data/Schema.h"

MemberTypeEditor::MemberTypeEditor(QWidget* parent) : MasterEditor(editorFields(), parent) {}

EditorFields MemberTypeEditor::editorFields() {
    EditorField name;
    name.label = QStringLiteral("会员类型名称(*)");
    name.control = QStringLiteral("Text2");
    name.column = QStringLiteral("会员类型名称");
    name.initialText = name.column;
    name.required = true;

    EditorField rate;
    rate.label = QStringLiteral("打折率(*)");
    rate.control = QStringLiteral("Text3");
    rate.column = QStringLiteral("打折率");
    rate.initialText = rate.column;
    rate.required = true;
    rate.digits = true;
    rate.col = 1;

    EditorFields spec;
    spec.windowName = QStringLiteral("frm会员类型Edit");
    spec.title = QStringLiteral("会员类型信息编辑");
    spec.table = schema::kMemberTypes;
    spec.fields = {name, rate};
    return spec;
}
