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
    using F = FieldRow;
    EditorFields form{screens::kCustomerEditor, QStringLiteral("客户信息编辑"), schema::kCustomers};
    // The member type combo and the sex drop-down come first: the required-field check
    // reports an empty member type before an empty name.
    form.setFields({
        {"会员类型(*)", "Text11", "会员类型", 4, 0, F::Required | F::NoInitialText, K::Lookup},
        {"性别", "Text3", "性别", 0, 1, F::Narrow, K::Combo},
        {"客户名称(*)", "Text2", "客户名称", 0, 0, F::Required},
        {"年龄", "Text4", "年龄", 1, 1},
        {"身份证号(*)", "Text5", "身份证号", 1, 0, F::Required},
        {"电话(*)", "Text6", "电话", 2, 1, F::Required},
        {"工作单位", "Text7", "工作单位", 2, 0},
        {"地址", "Text8", "地址", 3, 1},
        {"邮编", "Text9", "邮编", 3, 0},
        {"EMAIL", "Text10", "EMAIL", 4, 1},
        {"禁止租车", "chkBarred", "禁止租车", 5, 0, F::NoInitialText, K::Check},
        {"禁租原因", "txtBarReason", "禁租原因", 5, 1},
        // The driving licence; a rental past its last valid day (yyyy-MM-dd) is refused.
        {"驾驶证号", "txtLicenceNo", "驾驶证号", 6, 0, F::NoInitialText},
        {"准驾车型", "cboLicenceClass", "驾驶证准驾车型", 6, 1, F::Narrow | F::NoInitialText,
         K::Combo},
        {"驾驶证有效期至", "txtLicenceEnd", "驾驶证有效期至", 7, 0, F::NoInitialText},
    });
    form.field(schema::kLicenceClass).items = RentalRules::licenceClasses();
    form.field(QStringLiteral("会员类型")).dataSource =
        QStringLiteral("Select {会员类型名称} from {%1}").arg(schema::kMemberTypes);
    EditorField& sex = form.field(QStringLiteral("性别"));
    sex.items = {QStringLiteral("男"), QStringLiteral("女")};
    sex.initialText = QStringLiteral("男");
    form.field(kBarredColumn).checkedText = kCustomerBarred;
    return form;
}

bool CustomerEditor::reasonGivenIfBarred() {
    if (value(kBarredColumn) != kCustomerBarred || !value(kReasonColumn).isEmpty()) return true;
    // The clerk who is refused later reads this reason.
    ShowMsg(QStringLiteral("请填写禁止租车的原因!"), msgstyle::kInformation);
    input(fieldIndex(kReasonColumn))->setFocus(Qt::OtherFocusReason);
    return false;
}

bool CustomerEditor::licenceIsValid() {
    auto refuse = [this](const QString& column, const QString& message) {
        ShowMsg(message, msgstyle::kInformation);
        input(fieldIndex(column))->setFocus(Qt::OtherFocusReason);
        return false;
    };
    const QString end = value(schema::kLicenceEnd);
    if (!end.isEmpty() && !RentalRules::repairEnd(end))
        return refuse(schema::kLicenceEnd,
                      QStringLiteral("驾驶证有效期至必须是日期,例如 2024-06-30!"));
    const QString held = value(schema::kLicenceClass);
    if (!held.isEmpty() && !RentalRules::licenceClasses().contains(held))
        return refuse(schema::kLicenceClass,
                      QStringLiteral("准驾车型只能是 %1 之一!")
                          .arg(RentalRules::licenceClasses().join(QStringLiteral("、"))));
    return true;
}

bool CustomerEditor::checkBeforeInsert() {
    return reasonGivenIfBarred() && licenceIsValid();
}

bool CustomerEditor::checkBeforeUpdate() {
    return reasonGivenIfBarred() && licenceIsValid();
}
