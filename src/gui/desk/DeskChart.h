#pragma once

#include <QList>
#include <QtCharts/QChartView>

#include "desk/DeskFigures.h"

class QBarCategoryAxis;
class QBarSeries;
class QLineSeries;
class QValueAxis;

// chartDays: the last days' rentals started (bars, left axis) and revenue (line, right axis).
// The series and axes are made once; a refresh only hands them new figures.
class DeskChart : public QChartView {
    Q_OBJECT

public:
    explicit DeskChart(QWidget* parent = nullptr);

    void setDays(const QList<DeskDay>& days);

private:
    QBarSeries* m_rentals = nullptr;
    QLineSeries* m_revenue = nullptr;
    QBarCategoryAxis* m_dates = nullptr;
    QValueAxis* m_counts = nullptr;
    QValueAxis* m_yuan = nullptr;
};
