#pragma once

#include <QApplication>

// --trace-turns: what ran on the window's thread in the longest stalls of a screen's load. The
// application times every event it delivers there (and the events sent from inside them, two
// levels deep); the screen opener asks for the events within its longest gaps.
class TracingApplication : public QApplication {
public:
    TracingApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

namespace turntrace {

void setEnabled(bool on);
bool enabled();
// Forgets what was recorded: called when a measured load starts.
void restart();
// Prints to stderr, for each of the `count` longest gaps given (start and end in bench::nowMs()),
// the events delivered within it that took at least a millisecond, nested by depth.
void report(const QString& what, std::vector<std::pair<double, double>> gaps, int count = 3);

}  // namespace turntrace
