#include "gui/desk/DeskChart.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

DeskChart::DeskChart(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("chartDays"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(220);
    QChart* c = chart();
    c->setTitle(QStringLiteral("近30天租车与营业额"));
    c->legend()->setAlignment(Qt::AlignBottom);

    m_rentals = new QBarSeries(c);
    m_rentals->setName(QStringLiteral("租车数"));
    m_revenue = new QLineSeries(c);
    m_revenue->setName(QStringLiteral("营业额(元)"));
    c->addSeries(m_rentals);
    c->addSeries(m_revenue);

    m_dates = new QBarCategoryAxis(c);
    m_dates->setTitleText(QStringLiteral("日期"));
    m_dates->setLabelsAngle(-90);
    m_counts = new QValueAxis(c);
    m_counts->setTitleText(QStringLiteral("租车数(单)"));
    m_counts->setLabelFormat(QStringLiteral("%.0f"));
    m_yuan = new QValueAxis(c);
    m_yuan->setTitleText(QStringLiteral("营业额(元)"));
    m_yuan->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(m_dates, Qt::AlignBottom);
    c->addAxis(m_counts, Qt::AlignLeft);
    c->addAxis(m_yuan, Qt::AlignRight);
    m_rentals->attachAxis(m_dates);
    m_rentals->attachAxis(m_counts);
    m_revenue->attachAxis(m_dates);
    m_revenue->attachAxis(m_yuan);
}

void DeskChart::setDays(const QList<DeskDay>& days) {
    auto* rentals = new QBarSet(QStringLiteral("租车数"));
    QList<QPointF> revenue;
    QStringList labels;
    int mostRentals = 0;
    qint64 mostRevenue = 0;
    for (int i = 0; i < days.size(); ++i) {
        const DeskDay& day = days[i];
        labels << day.day.toString(QStringLiteral("MM-dd"));
        rentals->append(day.rentals);
        // The chart draws in yuan; the figures stay in cents.
        revenue.append(QPointF(i, double(day.revenueCents) / 100.0));
        mostRentals = std::max(mostRentals, day.rentals);
        mostRevenue = std::max(mostRevenue, day.revenueCents);
    }
    m_rentals->clear();
    m_rentals->append(rentals);
    m_revenue->replace(revenue);
    m_dates->setCategories(labels);
    m_counts->setRange(0, std::max(1, mostRentals));
    m_counts->applyNiceNumbers();
    m_yuan->setRange(0, std::max(1.0, double(mostRevenue) / 100.0));
    m_yuan->applyNiceNumbers();
}
