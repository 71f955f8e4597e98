#pragma once

// Registers every list and edit screen of the program with the screen registry.
void registerAllScreens();
