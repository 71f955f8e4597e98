#include "gui/util/GridCellDelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <cmath>
#include <utility>

namespace {

// Enough for every visible cell of a wide grid several times over; beyond it the texts of rows
// scrolled away are dropped all at once.
constexpr qsizetype kMaxLaid = 8192;

QStaticText prepared(const QString& text, const QFont& font) {
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), font);
    return laid;
}

QStyle* styleOf(const QStyleOptionViewItem& opt) {
    return opt.widget ? opt.widget->style() : QApplication::style();
}

// What the standard style leaves on either side of a cell's text.
int textMargin(const QStyleOptionViewItem& opt) {
    return styleOf(opt)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
}

}  // namespace

GridCellDelegate::GridCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

bool GridCellDelegate::paintsItself(QStyleOptionViewItem* opt, const QModelIndex& index) const {
    initStyleOption(opt, index);
    // A wrapped text in a row one line high shows its first line elided: one line, as here.
    const bool wraps = (opt->features & QStyleOptionViewItem::WrapText) && opt->rect.isValid() &&
                       opt->rect.height() >= 2 * opt->fontMetrics.height();
    return !wraps &&
           !(opt->features &
             (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) &&
           !(opt->state & QStyle::State_Editing) && !opt->text.contains(QLatin1Char('\n')) &&
           !opt->text.contains(QChar::LineSeparator);
}

GridCellDelegate::Laid& GridCellDelegate::laidOut(const QString& text, const QFont& font) const {
    auto it = m_laid.find(text);
    if (it != m_laid.end() && it->font == font) return *it;
    if (it == m_laid.end()) {
        if (m_laid.size() >= kMaxLaid) m_laid.clear();
        it = m_laid.insert(text, Laid());
    }
    Laid& laid = *it;
    laid.font = font;
    laid.whole = prepared(text, font);
    laid.width = laid.whole.size().width();
    laid.elidedWidth = -1;
    laid.elided = QStaticText();
    return laid;
}

const QStaticText& GridCellDelegate::fitted(Laid& laid, const QStyleOptionViewItem& opt,
                                            int width) const {
    if (laid.width <= width || opt.textElideMode == Qt::ElideNone) return laid.whole;
    if (laid.elidedWidth != width || laid.elide != opt.textElideMode) {
        laid.elidedWidth = width;
        laid.elide = opt.textElideMode;
        laid.elided =
            prepared(opt.fontMetrics.elidedText(opt.text, opt.textElideMode, width), opt.font);
    }
    return laid.elided;
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    if (!paintsItself(&opt, index) || opt.text.isEmpty())
        return QStyledItemDelegate::sizeHint(option, index);
    // The sum of the characters' advances: what laying the text out gives but for kerning, at a
    // fraction of the cost, for the hundreds of cells a column's width is taken from.
    const QFontMetricsF metrics(opt.font);
    qreal width = 0;
    for (const QChar c : std::as_const(opt.text)) {
        if (c.isSurrogate() || c.isMark() || c.direction() == QChar::DirR ||
            c.direction() == QChar::DirAL) {
            width = metrics.horizontalAdvance(opt.text);
            break;
        }
        width += metrics.horizontalAdvance(c);
    }
    return {int(std::ceil(width)) + 2 * textMargin(opt), opt.fontMetrics.height()};
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    if (!paintsItself(&opt, index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = styleOf(opt);
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    if (!opt.text.isEmpty()) {
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected)
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
        const int margin = textMargin(opt);
        const QRect r = opt.rect.adjusted(margin, 0, -margin, 0);
        const QStaticText& text = fitted(laidOut(opt.text, opt.font), opt, r.width());
        const QSizeF size = text.size();
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        qreal x = r.left();
        if (align & Qt::AlignRight)
            x = r.left() + r.width() - size.width();
        else if (align & Qt::AlignHCenter)
            x = r.left() + (r.width() - size.width()) / 2;
        qreal y = r.top() + (r.height() - size.height()) / 2;
        if (align & Qt::AlignTop)
            y = r.top();
        else if (align & Qt::AlignBottom)
            y = r.top() + r.height() - size.height();
        painter->setFont(opt.font);
        painter->drawStaticText(QPointF(x, y), text);
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = opt.palette.color(
            group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}
