#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

// What sets one list screen apart from the others.
struct ListScreenConfig {
    // Where the filter row sits. The contract-return list and the query screen place it a little
    // differently and offer their columns as a fixed drop-down list.
    enum class Layout { Standard, Return, Query };

    QString name;         // window name, e.g. "frm汽车Manage"
    QString caption;      // window caption
    QString statement;    // base query in the Database's {identifier} form
    QVariantList values;  // bound to the query's "?"
    QString editorName;   // edit screen a double-click opens; empty for none
    Layout layout = Layout::Standard;
    // On a server, a screenful is read first by a statement of its own: for a join read whole,
    // whose plan computes a hash of one side before the first row (see ListBatching).
    bool screenFirst = false;
    // Columns shown in a readable form of what they store; the export keeps what is stored.
    QList<QPair<QString, QString (*)(const QString&)>> shownAs = {};
};
