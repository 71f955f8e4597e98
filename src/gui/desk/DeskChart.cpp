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
    setMinimumHeight(300);  // room for the rotated axis titles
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
    QFont small = m_dates->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_dates->setLabelsFont(small);
    m_counts = new QValueAxis(c);
    m_counts->setTitleText(QStringLiteral("租车数(单)"));
    // Qt Charts sizes a vertical axis by its widest label but keeps the room of a "..." label
    // free of its title: one-digit counts left the title a dot. Two (invisible) non-breaking
    // blanks before each count make every label wider than "...". The labels are rich text.
    m_counts->setLabelFormat(QStringLiteral("&nbsp;&nbsp;%.0f"));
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
    Money mostRevenue;
    for (int i = 0; i < days.size(); ++i) {
        const DeskDay& day = days[i];
        // Thirty labels share the width: the day of the month (the title names the months),
        // with its month where February makes a day number come twice, as the axis wants
        // each label once.
        QString label = QString::number(day.day.day());
        if (labels.contains(label)) label = day.day.toString(QStringLiteral("M/d"));
        labels << label;
        rentals->append(day.rentals);
        // The chart draws in yuan; the figures stay Money.
        revenue.append(QPointF(i, day.revenue.toNumber()));
        mostRentals = std::max(mostRentals, day.rentals);
        mostRevenue = std::max(mostRevenue, day.revenue);
    }
    m_rentals->clear();
    m_rentals->append(rentals);
    m_revenue->replace(revenue);
    m_dates->setCategories(labels);
    const int top = std::max(1, mostRentals);
    const int step = top <= 5 ? 1 : (top + 4) / 5;
    // Whole rentals: ticks one (or a round number of) rental apart, never 0.5.
    const int ticks = (top + step - 1) / step;
    m_counts->setRange(0, ticks * step);
    m_counts->setTickCount(ticks + 1);
    if (!days.isEmpty()) {
        chart()->setTitle(QStringLiteral("近30天租车与营业额(%1 至 %2)")
                              .arg(days.first().day.toString(QStringLiteral("yyyy-MM-dd")),
                                   days.last().day.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    // An empty month still gets a scale of whole yuan.
    m_yuan->setRange(0, std::max(100.0, mostRevenue.toNumber()));
    m_yuan->applyNiceNumbers();
}
