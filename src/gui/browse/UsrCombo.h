#pragma once

#include <QString>
#include <QVariantList>
#include <QWidget>

#include "gui/util/LookupInput.h"

class Database;
class QComboBox;

// An editable combo box whose list comes from a query (its data source). When the focus leaves,
// the text must be empty or one whole entry of the list; anything else is refused with a message
// and the focus stays. Enter moves on to the next control.
class UsrCombo : public QWidget, public LookupInput {
    Q_OBJECT
    Q_INTERFACES(LookupInput)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString dataSource READ dataSource WRITE setDataSource)

public:
    explicit UsrCombo(QWidget* parent = nullptr);

    QString text() const override;
    void setText(const QString& text) override;  // need not be a list entry

    // A statement in the Database's {identifier} form; `values` are bound to its "?".
    QString dataSource() const { return m_dataSource; }
    void setDataSource(const QString& statement, const QVariantList& values = {});

    // Reloads the list from the data source (CurrentDb() when db is null). A failing query is
    // reported with the driver's text and leaves the list empty. Returns false on failure.
    bool DataShow(Database* db = nullptr);
    // Sets the text to the data source's first value; the list is not touched.
    bool TextDataShow();

    QStringList entries() const;
    // The check on leaving: empty, or equal to one whole entry.
    bool hasValidText() const;
    QComboBox* combo() const { return m_combo; }

    // The leaving check of every lookup combo of `window`, in creation order. A save
    // runs it itself: an access key presses a button without moving the focus, so a part
    // entry would otherwise pass. False after the same message, with the focus on that combo.
    static bool checkAll(QWidget* window);

signals:
    void NoDataOpenForm();  // the focus left with a text that passed the check
    void Change();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool focusInOwnList() const;
    void checkOnLeaving();
    void refuseText();

    QComboBox* m_combo = nullptr;
    QString m_dataSource = QStringLiteral("Select {别名} from {DataString}");
    QVariantList m_values;
    bool m_loaded = false;
    bool m_checking = false;
};
