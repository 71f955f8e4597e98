#pragma once

// Registers the rental contract editor (frm租车Edit) and the return window (frm还车).
void registerRentalScreens();
