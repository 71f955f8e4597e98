#include "gui/master/MemberTypeEditor.h"

#include "data/Schema.h"
#include "gui/util/ScreenNames.h"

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

    EditorFields form;
    form.windowName = screens::kMemberTypeEditor;
    form.title = QStringLiteral("会员类型信息编辑");
    form.table = schema::kMemberTypes;
    form.fields = {name, rate};
    return form;
}
