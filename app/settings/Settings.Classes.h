#pragma once

// Registers the settings screen, its two pages and the release notes view by class name.
void RegisterSettingsClasses();
