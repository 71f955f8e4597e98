#include "gui/master/EditorFields.h"

void EditorFields::setFields(std::initializer_list<FieldRow> rows) {
    fields.clear();
    for (const FieldRow& r : rows) {
        EditorField f;
        f.label = QString::fromUtf8(r.label);
        f.control = QString::fromLatin1(r.control);
        f.kind = r.kind;
        f.column = QString::fromUtf8(r.column);
        f.required = r.flags & FieldRow::Required;
        f.digits = r.flags & FieldRow::Digits;
        f.money = (r.flags & FieldRow::Money) == FieldRow::Money;
        if (!(r.flags & FieldRow::NoInitialText)) f.initialText = f.column;
        f.row = r.row;
        f.col = r.col;
        f.wide = r.flags & FieldRow::Wide;
        f.narrow = r.flags & FieldRow::Narrow;
        fields << f;
    }
}

EditorField& EditorFields::field(const QString& column) {
    for (EditorField& f : fields)
        if (f.column == column) return f;
    qFatal("no field for column %s", qPrintable(column));
}
