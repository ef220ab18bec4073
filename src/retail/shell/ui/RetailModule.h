#pragma once

// Plugs the retail screens into the host: the start-up screen, the main screen and the screens the menu
// opens. Call once, before the application finishes launching.
void registerRetailModule();
