#pragma once

#include <functional>

#include "support/TestSupport.h"

class QWidget;

namespace testsupport {

// initEnvironment(), every message and input box answered through the dialog seam, and a
// manager (kManager) logged in.
void initGuiEnvironment();

// Runs `steps` with the next modal dialog once it is showing; for code that calls exec().
void whenModalShown(std::function<void(QWidget*)> steps);

}  // namespace testsupport
