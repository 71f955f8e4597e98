#include "gui/master/CustomerEditor.h"

#include "data/Schema.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenNames.h"
#include "rental/RentalRules.h"

namespace {

const QString kBarredColumn = QStringLiteral("禁止租车");
const QString kReasonColumn = QStringLiteral("禁租原因");

}  // namespace

CustomerEditor::CustomerEditor(QWidget* parent) : MasterEditor(editorFields(), parent) {}

EditorFields CustomerEditor::editorFields() {
    using K = EditorField::Kind;
    auto field = [](const char* label, const char* control, const char* column, bool required,
                    int row, int col) {
        EditorField f;
        f.label = QString::fromUtf8(label);
        f.control = QString::fromLatin1(control);
        f.column = QString::fromUtf8(column);
        f.initialText = f.column;
        f.required = required;
        f.row = row;
        f.col = col;
        return f;
    };
    EditorField memberType = field("会员类型(*)", "Text11", "会员类型", true, 4, 0);
    memberType.kind = K::Lookup;
    memberType.initialText.clear();
    memberType.dataSource =
        QStringLiteral("Select {会员类型名称} from {%1}").arg(schema::kMemberTypes);
    EditorField sex = field("性别", "Text3", "性别", false, 0, 1);
    sex.kind = K::Combo;
    sex.items = {QStringLiteral("男"), QStringLiteral("女")};
    sex.initialText = QStringLiteral("男");
    sex.narrow = true;

    EditorField barred = field("禁止租车", "chkBarred", "禁止租车", false, 5, 0);
    barred.kind = K::Check;
    barred.checkedText = kCustomerBarred;
    barred.initialText.clear();

    EditorFields form;
    form.windowName = screens::kCustomerEditor;
    form.title = QStringLiteral("客户信息编辑");
    form.table = schema::kCustomers;
    // The member type combo and the sex drop-down come first: the required-field check
    // reports an empty member type before an empty name.
    form.fields = {
        memberType,
        sex,
        field("客户名称(*)", "Text2", "客户名称", true, 0, 0),
        field("年龄", "Text4", "年龄", false, 1, 1),
        field("身份证号(*)", "Text5", "身份证号", true, 1, 0),
        field("电话(*)", "Text6", "电话", true, 2, 1),
        field("工作单位", "Text7", "工作单位", false, 2, 0),
        field("地址", "Text8", "地址", false, 3, 1),
        field("邮编", "Text9", "邮编", false, 3, 0),
        field("EMAIL", "Text10", "EMAIL", false, 4, 1),
        barred,
        field("禁租原因", "txtBarReason", "禁租原因", false, 5, 1),
    };
    return form;
}

bool CustomerEditor::reasonGivenIfBarred() {
    if (value(kBarredColumn) != kCustomerBarred || !value(kReasonColumn).isEmpty()) return true;
    // The clerk who is refused later reads this reason.
    ShowMsg(QStringLiteral("请填写禁止租车的原因!"), msgstyle::kInformation);
    input(fieldIndex(kReasonColumn))->setFocus(Qt::OtherFocusReason);
    return false;
}

bool CustomerEditor::checkBeforeInsert() {
    return reasonGivenIfBarred();
}

bool CustomerEditor::checkBeforeUpdate() {
    return reasonGivenIfBarred();
}
