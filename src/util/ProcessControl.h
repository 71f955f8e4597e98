#pragma once

#include <functional>

// Ending the process, behind a seam so that tests can watch instead of dying.
namespace ProcessControl {

// Ends the program at once (the event loop stops; no window is asked first).
void exitNow(int code = 0);

void setExitHandler(std::function<void(int)> handler);  // empty: the real exit

}  // namespace ProcessControl
