#pragma once

// Registers the mass changer by class name.
void RegisterMassChangerClasses();
