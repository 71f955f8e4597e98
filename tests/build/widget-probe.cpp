// Built by a test against the core's include paths alone: it must not find Qt Widgets.
#include <QWidget>
