/*
 * Declares which product and variant fields the mass changer offers. Each AddField call joins a
 * field name, the row that edits its value and, for some fields, a list of further actions. The
 * helpers at the top build translated rows and share the text and numeric action lists between
 * fields.
 */
#include "MassChanger.Fields.h"

#include <QCoreApplication>

#include "Shopify.Edit.Properties.h"
#include "Variants.Classes.h"
#include "View.MassChanger.h"

namespace
{
QString Tr(const char *AText)
{
    return QCoreApplication::translate("TViewMassChanger", AText);
}

using TClass = TQelMassChangerFieldActionClass;
using P = TVerticalGridRowParams;

// T selects the editor. The caption is translated here, so callers pass the English text, whereas
// PriceRowParams, WeightRowParams and SetDetails are given text that has already been through Tr.
template <class T> P Row(const char *ACaption)
{
    return P::Create(RowPropertiesClass<T>()).SetCaption(Tr(ACaption));
}

const QList<TClass> &TextActions()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The list holds action classes, not action objects.
    static const QList<TClass> actions = {TClass::Of<TFieldActionAppend>(),
                                          TClass::Of<TFieldActionPrepend>()};
    return actions;
}

const QList<TClass> &NumericActions()
{
    // Shared by the three money fields and the weight: a change by a value or by a percentage,
    // each upwards and downwards.
    static const QList<TClass> actions = {
        TClass::Of<TFieldActionIncreaseByValue>(), TClass::Of<TFieldActionDecreaseByValue>(),
        TClass::Of<TFieldActionIncreaseByPercent>(), TClass::Of<TFieldActionDecreaseByPercent>()};
    return actions;
}
} // namespace

void AddProductMassFields(TViewMassChanger &AView)
{
    AView.AddField(QStringLiteral("title"),
                   Row<TVerticalGridRowEditProperties>("Title").SetRequired(), TextActions());
    // No action list is passed here: appending or prepending text makes no sense for a status,
    // which is one of a set of choices.
    AView.AddField(QStringLiteral("status"),
                   Row<TShopifyProductStatusEditProperties>("Product status"));
    AView.AddField(QStringLiteral("productType"),
                   Row<TShopifyProductTypeEditProperties>("Product type"), TextActions());
    AView.AddField(QStringLiteral("descriptionHtml"),
                   Row<TVerticalGridRowMemoProperties>("Description"), TextActions());
    AView.AddField(QStringLiteral("vendor"),
                   Row<TShopifyProductVendorEditProperties>("Vendor").SetRequired(),
                   TextActions());
    AView.AddField(QStringLiteral("seo_title"),
                   Row<TVerticalGridRowEditProperties>("Page title (SEO)"), TextActions());
    AView.AddField(QStringLiteral("seo_description"),
                   Row<TVerticalGridRowMemoProperties>("Meta description (SEO)"), TextActions());
    // Tags get actions of their own that add or remove a tag, where the text actions would work on
    // the value as one string.
    AView.AddField(QStringLiteral("tags"), Row<TShopifyProductTagsEditProperties>("Tags"),
                   {TClass::Of<TFieldActionAppendTag>(), TClass::Of<TFieldActionRemoveTag>()});
}

void AddVariantMassFields(TViewMassChanger &AView)
{
    AView.AddField(QStringLiteral("sku"), Row<TVerticalGridRowEditProperties>("SKU"),
                   TextActions());
    AView.AddField(QStringLiteral("barcode"), Row<TVerticalGridRowEditProperties>("Barcode")
                                                  .SetDetails(Tr("ISBN, UPC, GTIN, etc.")));
    // The price is marked as required, while the compare-at price and the cost below are not.
    AView.AddField(QStringLiteral("price"), PriceRowParams(Tr("Price")).SetRequired(),
                   NumericActions());
    AView.AddField(QStringLiteral("compareAtPrice"), PriceRowParams(Tr("Compare at price")),
                   NumericActions());
    AView.AddField(QStringLiteral("unitCost"), PriceRowParams(Tr("Cost per item")),
                   NumericActions());
    // The row starts out checked through SetValue(true), as does "Physical product" below.
    AView.AddField(QStringLiteral("taxable"),
                   Row<TVerticalGridRowCheckBoxProperties>("Charge tax on this variant")
                       .SetDetails(Tr("Not displayed for customers"))
                       .SetValue(true));
    AView.AddField(QStringLiteral("requiresShipping"),
                   Row<TVerticalGridRowCheckBoxProperties>("Physical product").SetValue(true));
    AView.AddField(QStringLiteral("weight"), WeightRowParams(Tr("Weight")), NumericActions());
    AView.AddField(QStringLiteral("harmonizedSystemCode"),
                   Row<TVerticalGridRowEditProperties>("HS code")
                       .SetDetails(Tr("HS (Harmonized System) code")));
}
