#pragma once

#include <functional>
#include <memory>

class ListData;
class QThreadPool;

// The threads the lists work on beside the window's own.
namespace listworkers {

// Where sorts, filters and the growing arrays of a loading list run: a pool of the program's
// own, so that they never wait behind other pooled work. Both pools are children of the
// application, so they wait for their workers before Qt SQL's registry goes.
QThreadPool* pool();

// Where the rows of a list are read. Its threads run below the window's priority: rows come
// faster than a window shows them, and on two processors the reader and the server beside it
// would otherwise hold the window's thread off between batches. Sorts and filters, which the
// clerk waits for, stay on pool().
void startLoad(std::function<void()> work);
// Until every load started so far has ended, or `msecs` have passed (-1: no limit).
bool waitForLoads(int msecs);

// Drops the last hold on rows. Freeing the cells of a million rows takes the better part of a
// second, which a window closing or reloading must not wait for: large lists go to a worker.
void release(std::shared_ptr<const ListData> data);

}  // namespace listworkers
