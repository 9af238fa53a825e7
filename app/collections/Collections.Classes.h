#pragma once

// Registers the collections screen and its frames by class name.
void RegisterCollectionsClasses();
