#pragma once

// The unit initialisations of Tillora in start-up order, and their finalisations in reverse.
// main() and the window tests call them around the core's run; the application object must
// exist first.
void InitializeApp();
// Stops the version check and the analytics sender, releases the core, then the rest; the
// logger goes last but for the registries.
void FinalizeApp();
// What main() returns once FinalizeApp has run. Everything the program keeps is written and
// closed by then, so an ordinary build ends the process at once and skips the teardown of Qt and
// the libraries; a clipboard the program still owns and a sanitizer build keep that teardown.
int EndProcess(int AExitCode);
