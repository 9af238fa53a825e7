#pragma once

// Registers the program's screens and frames by class name, so views, tabs and launchers
// create them through the class registry. Each screen area adds its own registration here.
void RegisterAppClasses();
