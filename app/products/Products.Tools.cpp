/*
 * Opens the list's tools as modal windows. Each opener creates a frame from its registered name,
 * gives up when there is none, and sets the frame up only if it has the expected type. The set-up
 * order matters: the model and the fields go in before Init, because the mass changer's Init adds
 * the first rule line and does nothing while no field is known.
 */
#include "Products.Tools.h"

#include <QCoreApplication>

#include "Form.Modal.h"
#include "MassChanger.Fields.h"
#include "Qel.FMX.Objects.h"
#include "Shopify.Services.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "View.Export.h"
#include "View.MassChanger.h"

namespace qel {
namespace {
QString TrChildProducts(const char *AText)
{
    return QCoreApplication::translate("TChildProducts", AText);
}

// The style module's image list icon at AIndex; null when there is none.
QIcon StyleIcon(const std::function<int(IDataStyles &)> &AIndex)
{
    // The core, the styles and the image list may each be missing. AIndex is called once the
    // styles and the list are there, so it can use the reference it gets without checks.
    const std::shared_ptr<ICore> core = AppCore();
    if (const std::shared_ptr<IDataStyles> styles = core ? core->DataStyles() : nullptr)
        if (TImageList *images = styles->ImageList())
            return images->Icon(AIndex(*styles));
    return QIcon();
}
} // namespace

void OpenExportWizard(QWidget *AOver, TViewModelProducts *AList)
{
    TFrameBase *tool = TFrameBase::GetFrameViewClass(QStringLiteral("TViewExport")).Create(nullptr);
    if (!tool)
        return;
    if (auto *wizard = qobject_cast<TViewExport *>(tool)) {
        wizard->AddModel(AList);
        wizard->Init();
    }
    const QIcon icon = StyleIcon([](IDataStyles &) { return 18; });
    TFormModal::ShowTool(AOver, tool, icon, QString());
}

void OpenProductMassChanger(QWidget *AOver, TViewModelProducts *AList)
{
    TFrameBase *tool =
        TFrameBase::GetFrameViewClass(QStringLiteral("TViewMassChanger")).Create(nullptr);
    if (!tool)
        return;
    if (auto *mass = qobject_cast<TViewMassChanger *>(tool)) {
        mass->AddModel(AList);
        AddProductMassFields(*mass);
        mass->Init();
    }
    const QIcon icon = StyleIcon(
        [](IDataStyles &AStyles) { return AStyles.ImageIndex(QStringLiteral("mass_changer")); });
    TFormModal::ShowTool(AOver, tool, icon, QString());
}

void OpenVariantsBulkEditor(QWidget *AOver, TViewModelProducts *AList)
{
    TFrameBase *tool =
        TFrameBase::GetFrameViewClass(QStringLiteral("TViewMassChanger")).Create(nullptr);
    if (!tool)
        return;
    // A frame of another type registered under this name is still shown, but without a model,
    // fields or hint.
    if (auto *mass = qobject_cast<TViewMassChanger *>(tool)) {
        // The variants of the ticked products: the list's selection.
        mass->AddModel(std::make_unique<TViewModelVariants>(),
                       AList && AList->SelectedIDs() ? *AList->SelectedIDs() : QVariantList());
        AddVariantMassFields(*mass);
        mass->Init();
        // The same limit of 250 is explained again by RewriteInputSizeError when the store refuses
        // a larger request.
        mass->SetBottomHint(TrChildProducts(
            "Important limitation: you can update variants of up to 250 products at a time."));
    }
    TFormModal::ShowTool(AOver, tool, QIcon(), TrChildProducts("Variants Bulk Editor"));
}

} // namespace qel
