#pragma once

// Registers the parts the list views share: the store-field row editors and their controls,
// the grid styles, the filter, pagination and apply-bar frames.
void RegisterListClasses();
