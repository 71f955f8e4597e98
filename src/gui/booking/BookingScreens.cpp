#include "gui/booking/BookingScreens.h"

#include "booking/Booking.h"
#include "gui/booking/BookingEditor.h"
#include "gui/browse/ListScreen.h"
#include "gui/browse/ListScreenConfig.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"
#include "util/Messages.h"

ListScreenConfig bookingListConfig() {
    // Open bookings, the next one first; the period under the editor's names.
    return {screens::kBookingList,
            QStringLiteral("预订管理"),
            QStringLiteral("select {ID}, {车牌ID}, {客户ID}, {租赁模式}, {租车时间} as {%2}, "
                           "{还车时间} as {%3}, {预订状态}, {经办人}, {登记时间} from {%1} "
                           "where {预订状态} = ? order by {租车时间}, {ID}")
                .arg(schema::kBookings, caption::kBookingStart, caption::kBookingEnd),
            {schema::kBookingOpen},
            screens::kBookingEditor,
            ListScreenConfig::Layout::Standard};
}

void registerBookingScreens() {
    const ListScreenConfig config = bookingListConfig();
    ScreenRegistry::registerList(config.name, [config] { return new ListScreen(config); });
    ScreenRegistry::registerEditor(screens::kBookingEditor, [](QWidget* parent) -> QDialog* {
        return new BookingEditor(parent);
    });
}
