#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// Paints a grid's cells as the standard delegate does, but keeps each shown text laid out: a
// grid repaints every visible cell whenever a loading list grows, and laying out the same texts
// again each time held the window longer than the rows took to arrive. Cells with a check box,
// an icon, or text on several lines are left to the standard delegate.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit GridCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Laid {
        QFont font;
        QStaticText whole;
        qreal width = 0;  // of the whole text
        // The text cut to fit a narrower column, for the last width asked for.
        Qt::TextElideMode elide = Qt::ElideNone;
        int elidedWidth = -1;
        QStaticText elided;
    };
    // Whether the cell is one this delegate paints; fills `opt` for it either way.
    bool paintsItself(QStyleOptionViewItem* opt, const QModelIndex& index) const;
    Laid& laidOut(const QString& text, const QFont& font) const;
    const QStaticText& fitted(Laid& laid, const QStyleOptionViewItem& opt, int width) const;

    mutable QHash<QString, Laid> m_laid;  // by the cell's whole text
};
