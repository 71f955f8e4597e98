#include "TurnTrace.h"

#include <QEvent>
#include <QMetaEnum>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Measure.h"

namespace {

struct Delivery {
    double start;
    double end;
    int depth;
    const char* className;
    QString objectName;
    QEvent::Type type;
};

bool g_enabled = false;
int g_depth = 0;
double g_origin = 0;
std::vector<Delivery> g_deliveries;

constexpr int kDeepest = 3;
constexpr double kShortestMs = 1.0;

QString labelOf(const Delivery& d) {
    static const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    const char* type = types.valueToKey(d.type);
    QString label = QString::fromLatin1(d.className);
    if (!d.objectName.isEmpty()) label += QLatin1Char('#') + d.objectName;
    return label + QLatin1Char(' ') +
           (type ? QString::fromLatin1(type) : QString::number(int(d.type)));
}

}  // namespace

TracingApplication::TracingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TracingApplication::notify(QObject* receiver, QEvent* event) {
    if (!g_enabled || g_depth >= kDeepest || QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    // Taken before delivery: the event may delete its receiver.
    Delivery d{0,
               0,
               g_depth++,
               receiver->metaObject()->className(),
               receiver->objectName(),
               event->type()};
    d.start = bench::nowMs();
    const bool done = QApplication::notify(receiver, event);
    d.end = bench::nowMs();
    --g_depth;
    if (d.end - d.start >= kShortestMs) g_deliveries.push_back(std::move(d));
    return done;
}

namespace turntrace {

void setEnabled(bool on) {
    g_enabled = on;
}

bool enabled() {
    return g_enabled;
}

void restart() {
    g_deliveries.clear();
    g_origin = bench::nowMs();
}

void report(const QString& what, std::vector<std::pair<double, double>> gaps, int count) {
    if (!g_enabled) return;
    std::sort(gaps.begin(), gaps.end(),
              [](const auto& a, const auto& b) { return a.second - a.first > b.second - b.first; });
    if (gaps.size() > size_t(count)) gaps.resize(size_t(count));
    // Recorded as they ended: an event sent from inside another came before it.
    std::stable_sort(g_deliveries.begin(), g_deliveries.end(),
                     [](const Delivery& a, const Delivery& b) { return a.start < b.start; });
    for (const auto& [from, to] : gaps) {
        std::fprintf(stderr, "%s: gap of %.1f ms at +%.0f ms\n", qPrintable(what), to - from,
                     from - g_origin);
        double covered = 0;
        for (const Delivery& d : g_deliveries) {
            if (d.end <= from || d.start >= to) continue;
            if (d.depth == 0) covered += std::min(d.end, to) - std::max(d.start, from);
            std::fprintf(stderr, "  %*s%6.1f ms %s\n", 2 * d.depth, "", d.end - d.start,
                         qPrintable(labelOf(d)));
        }
        std::fprintf(stderr, "  outside any event: %.1f ms\n", (to - from) - covered);
    }
}

}  // namespace turntrace
