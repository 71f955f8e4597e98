#include "util/Processors.h"

#include <QThread>

#if defined(__linux__)
#include <sched.h>
#endif

int usableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
#endif
    return qMax(1, QThread::idealThreadCount());
}
