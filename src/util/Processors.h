#pragma once

// The processors this process may run on: what `taskset`, a container's CPU set or the
// desktop's own limits leave it. std::thread::hardware_concurrency() counts every processor of
// the machine, so threads sized by it would queue behind each other on a pinned process.
int usableProcessors();

// Lowers the calling thread `steps` nice steps below where it stands (never past the lowest),
// which needs no right, unlike raising it again. False where threads have no priority of their
// own or the system refused.
bool lowerThisThread(int steps);
