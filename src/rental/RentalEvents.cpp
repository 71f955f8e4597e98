#include "rental/RentalEvents.h"

RentalEvents& RentalEvents::instance() {
    static RentalEvents events;
    return events;
}

void RentalEvents::notifyChanged() {
    emit instance().changed();
}
