#pragma once

#include <QTableView>
#include <vector>

// The list screens' grid. A loading list appends its rows below what the grid shows, and at each
// append Qt's table lays itself out again and repaints every visible cell: on two processors that
// share the window with a server, the repaint was most of a long load's stalls. An append that
// leaves every shown row where it was only updates the scroll bar and the row header.
class ListGrid : public QTableView {
    Q_OBJECT

public:
    explicit ListGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void doItemsLayout() override;

signals:
    // The cells have been painted.
    void painted();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int first, int last) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void noteOtherChange() { m_otherChange = true; }

    // Since the last layout: rows appended below the shown ones, and anything else.
    bool m_appendedBelow = false;
    bool m_otherChange = false;
    std::vector<QMetaObject::Connection> m_modelConnections;
};
