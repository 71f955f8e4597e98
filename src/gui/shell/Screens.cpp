#include "gui/shell/Screens.h"

#include "gui/booking/BookingScreens.h"
#include "gui/rental/ViolationWindow.h"
#include "gui/browse/BrowseScreens.h"
#include "gui/master/MasterScreens.h"
#include "gui/rental/RentalScreens.h"

void registerAllScreens() {
    registerBrowseScreens();
    registerMasterScreens();
    registerRentalScreens();
    registerBookingScreens();
    registerViolationScreens();
}
