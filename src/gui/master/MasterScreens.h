#pragma once

// Registers the car, administrator, member type and customer editors with the screen registry.
void registerMasterScreens();
