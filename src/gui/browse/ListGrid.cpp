#include "gui/browse/ListGrid.h"

#include <QAbstractItemModel>
#include <QEvent>

ListGrid::ListGrid(QWidget* parent) : QTableView(parent) {}

void ListGrid::setModel(QAbstractItemModel* model) {
    if (model == this->model()) return;
    for (const QMetaObject::Connection& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    noteOtherChange();
    QTableView::setModel(model);
    if (!model) return;
    // Whatever else changes the rows or columns needs the whole layout and repaint.
    using M = QAbstractItemModel;
    const auto other = [this] { noteOtherChange(); };
    m_modelConnections = {
        connect(model, &M::layoutAboutToBeChanged, this, other),
        connect(model, &M::modelAboutToBeReset, this, other),
        connect(model, &M::rowsAboutToBeRemoved, this, other),
        connect(model, &M::rowsAboutToBeMoved, this, other),
        connect(model, &M::columnsAboutToBeInserted, this, other),
        connect(model, &M::columnsAboutToBeRemoved, this, other),
        connect(model, &M::columnsAboutToBeMoved, this, other),
        connect(model, &M::headerDataChanged, this, other),
    };
}

bool ListGrid::event(QEvent* event) {
    // These lay the grid out again as well, and change how every cell looks.
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::PaletteChange:
            noteOtherChange();
            break;
        default:
            break;
    }
    return QTableView::event(event);
}

void ListGrid::rowsInserted(const QModelIndex& parent, int first, int last) {
    QTableView::rowsInserted(parent, first, last);
    // Appended after a row that ends at or below the grid's bottom edge: nothing shown moves.
    const bool below =
        !parent.isValid() && first > 0 && last == model()->rowCount() - 1 &&
        rowViewportPosition(first - 1) + rowHeight(first - 1) >= viewport()->height();
    if (below)
        m_appendedBelow = true;
    else
        noteOtherChange();
}

void ListGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles) {
    noteOtherChange();
    QTableView::dataChanged(topLeft, bottomRight, roles);
}

void ListGrid::doItemsLayout() {
    const bool onlyAppendedBelow = m_appendedBelow && !m_otherChange;
    m_appendedBelow = false;
    m_otherChange = false;
    if (onlyAppendedBelow)
        updateGeometries();
    else
        QTableView::doItemsLayout();
}

void ListGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    emit painted();
}
