#pragma once

// Registers the export wizard and its frames by class name.
void RegisterExportClasses();
