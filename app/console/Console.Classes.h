#pragma once

// Registers the developer console by class name.
void RegisterConsoleClasses();
