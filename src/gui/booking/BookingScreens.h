#pragma once

struct ListScreenConfig;

// The list of open bookings, as the main window opens it.
ListScreenConfig bookingListConfig();

// Registers the booking list and editor with the screen registry.
void registerBookingScreens();
