#pragma once

// Registers the program's screens and frames by class name, so views, tabs and launchers
// create them through the class registry. Each screen area adds its own registration here.
void RegisterAppClasses();
// Makes TMainView the window the core shows at start-up.
void RegisterMainViewClass();
