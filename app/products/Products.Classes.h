#pragma once

// Registers the products list by class name ("TChildProducts").
void RegisterProductsClasses();
