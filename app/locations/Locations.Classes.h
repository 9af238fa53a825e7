#pragma once

// Registers the locations screen and its frames by class name.
void RegisterLocationsClasses();
