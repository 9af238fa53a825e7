#pragma once

// The unit initialisations of Tillora in start-up order, and their finalisations in reverse.
// main() and the window tests call them around the core's run; the application object must
// exist first.
void InitializeApp();
// Stops the version check and the analytics sender, releases the core, then the rest; the
// logger goes last but for the registries.
void FinalizeApp();
