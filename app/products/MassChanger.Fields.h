#pragma once

class TViewMassChanger;

// The fields the products list offers to change in many products at once.
void AddProductMassFields(TViewMassChanger &AView);
// The fields of the variants bulk editor.
void AddVariantMassFields(TViewMassChanger &AView);
