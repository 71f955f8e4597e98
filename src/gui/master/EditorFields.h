#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

// One input of a master-data editor. The editor creates its inputs in the order of its field
// list, and that order is what the required-field check walks; the grid position only places
// the input on the window.
struct EditorField {
    enum class Kind { Line, Password, Combo, MultiLine, Lookup, Check };

    QString label;
    QString control;  // objectName, "Text2" ...
    Kind kind = Kind::Line;
    QString column;
    bool required = false;
    bool digits = false;  // an amount: checked character by character, bound as a number
    bool money = false;   // digits that are money: whole cents at most, bound as the decimal
    QString initialText;
    QStringList items;    // Combo: the entries offered (any typed text is accepted)
    QString dataSource;   // Lookup: the query that fills the list
    QString checkedText;  // Check: the text stored when ticked; "" when not

    int row = 0;
    int col = 0;          // 0 left, 1 right
    bool wide = false;    // spans both columns
    bool narrow = false;  // half the width of the other inputs
};

// One row of an editor's field table: every editor lists its inputs in this shape, and sets what
// only one kind of input has (a drop-down's entries, a lookup's query) on the field afterwards.
struct FieldRow {
    // How the input behaves, combined with |.
    enum Flag : unsigned {
        Required = 1,
        Digits = 2,          // EditorField::digits
        Wide = 4,            // spans both columns
        Narrow = 8,          // half the width
        NoInitialText = 16,  // starts empty instead of showing its column's name
        Money = 32 | Digits  // EditorField::money
    };

    const char* label;
    const char* control;  // objectName
    const char* column;
    int row;
    int col;
    unsigned flags = 0;  // Flag values
    EditorField::Kind kind = EditorField::Kind::Line;
};

// Everything that tells one master-data editor from another.
struct EditorFields {
    QString windowName;  // "frm汽车Edit"
    QString title;       // caption in add mode
    QString table;
    QList<EditorField> fields = {};
    bool canDelete = true;
    // Only a manager adds (a new row names its prices, or is an account) or saves (the
    // accounts): the buttons are disabled for a clerk, whose write the core refuses anyway.
    bool managersAdd = false;
    bool managersSave = false;

    // The inputs of `rows`, in that order; each shows its column's name until a row is loaded.
    void setFields(std::initializer_list<FieldRow> rows);
    // The field of `column`, which must be among them.
    EditorField& field(const QString& column);
};
