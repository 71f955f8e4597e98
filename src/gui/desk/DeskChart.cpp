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
    chart()->setTitle(QStringLiteral("近30天租车与营业额"));
    chart()->legend()->setAlignment(Qt::AlignBottom);
}

void DeskChart::setDays(const QList<DeskDay>& days) {
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }

    auto* rentals = new QBarSet(QStringLiteral("租车数"));
    auto* revenue = new QLineSeries;
    revenue->setName(QStringLiteral("营业额(元)"));
    QStringList labels;
    int mostRentals = 0;
    qint64 mostRevenue = 0;
    for (int i = 0; i < days.size(); ++i) {
        const DeskDay& day = days[i];
        labels << day.day.toString(QStringLiteral("MM-dd"));
        rentals->append(day.rentals);
        // The chart draws in yuan; the figures stay in cents.
        revenue->append(i, double(day.revenueCents) / 100.0);
        mostRentals = std::max(mostRentals, day.rentals);
        mostRevenue = std::max(mostRevenue, day.revenueCents);
    }
    auto* bars = new QBarSeries;
    bars->setName(QStringLiteral("租车数"));
    bars->append(rentals);
    c->addSeries(bars);
    c->addSeries(revenue);

    auto* dates = new QBarCategoryAxis;
    dates->setTitleText(QStringLiteral("日期"));
    dates->append(labels);
    dates->setLabelsAngle(-90);
    auto* counts = new QValueAxis;
    counts->setTitleText(QStringLiteral("租车数(单)"));
    counts->setLabelFormat(QStringLiteral("%d"));
    counts->setRange(0, std::max(1, mostRentals));
    auto* yuan = new QValueAxis;
    yuan->setTitleText(QStringLiteral("营业额(元)"));
    yuan->setLabelFormat(QStringLiteral("%.0f"));
    yuan->setRange(0, std::max(1.0, double(mostRevenue) / 100.0));
    c->addAxis(dates, Qt::AlignBottom);
    c->addAxis(counts, Qt::AlignLeft);
    c->addAxis(yuan, Qt::AlignRight);
    bars->attachAxis(dates);
    bars->attachAxis(counts);
    revenue->attachAxis(dates);
    revenue->attachAxis(yuan);
}
