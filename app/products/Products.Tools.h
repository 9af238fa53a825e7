#pragma once

class QWidget;
class TViewModelProducts;

namespace qel {

// The tools the products list opens: each is made by its class name, set up for the list and
// shown modally over AOver, then freed; nothing when its class is not registered.
void OpenExportWizard(QWidget *AOver, TViewModelProducts *AList);
// The mass changer of the ticked products' fields.
void OpenProductMassChanger(QWidget *AOver, TViewModelProducts *AList);
// The mass changer of the ticked products' variants.
void OpenVariantsBulkEditor(QWidget *AOver, TViewModelProducts *AList);

} // namespace qel
