#include "util/Processors.h"

#include <QThread>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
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

bool lowerThisThread(int steps) {
#if defined(__linux__)
    const pid_t thread = gettid();
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(thread));
    return errno == 0 && setpriority(PRIO_PROCESS, id_t(thread), qMin(19, nice + steps)) == 0;
#else
    Q_UNUSED(steps);
    return false;
#endif
}
