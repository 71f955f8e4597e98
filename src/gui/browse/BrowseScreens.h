#pragma once

#include <QList>

struct ListScreenConfig;

// The six table lists and the query screen, as the main window opens them.
QList<ListScreenConfig> browseScreenConfigs();

// Registers every list screen with the screen registry.
void registerBrowseScreens();
