/*
 * Fills a mass changer view with its editable fields, one AddField call each: a field name, the
 * parameters of the editor row and, for some fields, a list of extra action classes. One function
 * serves products, the other variants. Both build their rows through FieldRow or the shared price
 * and weight helpers, and take the text and numeric action lists from two functions that keep them
 * for the whole run. Nothing here holds on to the view.
 */
#include "MassChanger.Fields.h"

#include <QCoreApplication>

#include "Shopify.Edit.Properties.h"
#include "Shopify.Edit.Rows.h"
#include "View.MassChanger.h"

namespace {
// The context is the view's class name, so captions are looked up among that view's translations;
// one without a translation there shows as written.
QString TrMassChangerFields(const char *AText)
{
    return QCoreApplication::translate("TViewMassChanger", AText);
}

using TClass = TQelMassChangerFieldActionClass;
using P = TVerticalGridRowParams;

// T picks the editor of the row. The parameters come back by value, so a caller can chain
// SetRequired, SetDetails or SetValue before handing them to AddField.
template <class T> P FieldRow(const char *ACaption)
{
    return P::Create(RowPropertiesClass<T>()).SetCaption(TrMassChangerFields(ACaption));
}

const QList<TClass> &TextActions()
{
    // Built on the first call and shared by every later one, so the returned reference stays valid
    // after the function ends.
    static const QList<TClass> actions = {TClass::Of<TFieldActionAppend>(),
                                          TClass::Of<TFieldActionPrepend>()};
    return actions;
}

const QList<TClass> &NumericActions()
{
    static const QList<TClass> actions = {
        TClass::Of<TFieldActionIncreaseByValue>(), TClass::Of<TFieldActionDecreaseByValue>(),
        TClass::Of<TFieldActionIncreaseByPercent>(), TClass::Of<TFieldActionDecreaseByPercent>()};
    return actions;
}
} // namespace

void AddProductMassFields(TViewMassChanger &AView)
{
    AView.AddField(QStringLiteral("title"),
                   FieldRow<TVerticalGridRowEditProperties>("Title").SetRequired(), TextActions());
    // Status is picked by its own editor and gets no action list, as appending or prepending text
    // would not give a status.
    AView.AddField(QStringLiteral("status"),
                   FieldRow<TShopifyProductStatusEditProperties>("Product status"));
    AView.AddField(QStringLiteral("productType"),
                   FieldRow<TShopifyProductTypeEditProperties>("Product type"), TextActions());
    AView.AddField(QStringLiteral("descriptionHtml"),
                   FieldRow<TVerticalGridRowMemoProperties>("Description"), TextActions());
    AView.AddField(QStringLiteral("vendor"),
                   FieldRow<TShopifyProductVendorEditProperties>("Vendor").SetRequired(),
                   TextActions());
    AView.AddField(QStringLiteral("seo_title"),
                   FieldRow<TVerticalGridRowEditProperties>("Page title (SEO)"), TextActions());
    AView.AddField(QStringLiteral("seo_description"),
                   FieldRow<TVerticalGridRowMemoProperties>("Meta description (SEO)"),
                   TextActions());
    // Tags get their own pair of actions, working on a tag instead of on the text as a whole.
    AView.AddField(QStringLiteral("tags"), FieldRow<TShopifyProductTagsEditProperties>("Tags"),
                   {TClass::Of<TFieldActionAppendTag>(), TClass::Of<TFieldActionRemoveTag>()});
}

void AddVariantMassFields(TViewMassChanger &AView)
{
    AView.AddField(QStringLiteral("sku"), FieldRow<TVerticalGridRowEditProperties>("SKU"),
                   TextActions());
    AView.AddField(QStringLiteral("barcode"),
                   FieldRow<TVerticalGridRowEditProperties>("Barcode").SetDetails(
                       TrMassChangerFields("ISBN, UPC, GTIN, etc.")));
    // PriceRowParams takes a caption that is already translated, unlike FieldRow, which translates
    // it itself. Only the price is required; the compare-at price and the cost may stay empty.
    AView.AddField(QStringLiteral("price"),
                   PriceRowParams(TrMassChangerFields("Price")).SetRequired(), NumericActions());
    AView.AddField(QStringLiteral("compareAtPrice"),
                   PriceRowParams(TrMassChangerFields("Compare at price")), NumericActions());
    AView.AddField(QStringLiteral("unitCost"), PriceRowParams(TrMassChangerFields("Cost per item")),
                   NumericActions());
    // The row starts out checked, as does "Physical product" below.
    AView.AddField(QStringLiteral("taxable"),
                   FieldRow<TVerticalGridRowCheckBoxProperties>("Charge tax on this variant")
                       .SetDetails(TrMassChangerFields("Not displayed for customers"))
                       .SetValue(true));
    AView.AddField(QStringLiteral("requiresShipping"),
                   FieldRow<TVerticalGridRowCheckBoxProperties>("Physical product").SetValue(true));
    AView.AddField(QStringLiteral("weight"), WeightRowParams(TrMassChangerFields("Weight")),
                   NumericActions());
    AView.AddField(QStringLiteral("harmonizedSystemCode"),
                   FieldRow<TVerticalGridRowEditProperties>("HS code").SetDetails(
                       TrMassChangerFields("HS (Harmonized System) code")));
}
