#pragma once

#include <QList>
#include <QtCharts/QChartView>

#include "desk/DeskFigures.h"

// chartDays: the last days' rentals started (bars, left axis) and revenue (line, right axis).
class DeskChart : public QChartView {
    Q_OBJECT

public:
    explicit DeskChart(QWidget* parent = nullptr);

    void setDays(const QList<DeskDay>& days);
};
