#pragma once

// Registers the variants frame and the inventory frames by class name.
void RegisterVariantsClasses();
