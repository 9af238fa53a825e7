/*
 * Fills two record grids, one for a collection's main fields and one for its search engine fields.
 * Each frame adds rows by key, and the small row helpers give both the same text and memo editors.
 * Linking rows to the dataset is left to TFrameRecordGrid, except for the sort order, whose editor
 * also needs a list of choices.
 */
#include "Frame.Collection.Details.h"

#include <QCoreApplication>

#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.h"
#include "Shopify.Edit.Properties.h"
#include "Shopify.Edit.Rows.h"
#include "Shopify.ViewModel.CollectionProducts.h"

namespace {
// A free function has no tr() of its own, so the context is written out. It has to stay equal to
// the context in the translation files, or the English text is shown.
QString TrFrameCollectionDetails(const char *AText)
{
    return QCoreApplication::translate("TFrameCollectionDetails", AText);
}

TVerticalGridRowParams TextRow(const QString &ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowEditProperties>())
        .SetCaption(ACaption);
}

TVerticalGridRowParams MemoRow(const QString &ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowMemoProperties>())
        .SetCaption(ACaption);
}
} // namespace

TFrameCollectionDetails::TFrameCollectionDetails(QWidget *AOwner, QObject *ABindSource)
    : TFrameRecordGrid(AOwner, ABindSource)
{
    Grid()->SetNamesColumnWidth(150);
}

QString TFrameCollectionDetails::GetViewTitle()
{
    return TrFrameCollectionDetails("Details");
}

void TFrameCollectionDetails::AddRows()
{
    // With the setting off the row is not created at all, and the title comes first.
    if (ShowIDs())
        AddRow(QStringLiteral("id"), IDRowParams());
    AddRow(QStringLiteral("title"), TextRow(TrFrameCollectionDetails("Title")));
    AddRow(QStringLiteral("description"), MemoRow(TrFrameCollectionDetails("Description")));
    AddRow(QStringLiteral("sortOrder"),
           TVerticalGridRowParams::Create(RowPropertiesClass<TShopifySortOrderEditProperties>())
               .SetCaption(TrFrameCollectionDetails("Sort order")));
}

// Only "sortOrder" can get the special link, and only when the list of orders exists and the
// dataset has the field. The key "title", for example, fails the first test and goes to the base
// class, as does "sortOrder" while the list is null.
void TFrameCollectionDetails::LinkRow(const QString &AKey, TQelVerticalGridRow *ARow,
                                      TQelDataSet *ADataSet)
{
    TQelDataSetModel *sortOrders = TViewModelCollectionProducts::SortOrderBindSource();
    if (AKey != QLatin1String("sortOrder") || !sortOrders || !ADataSet->FindField(AKey)) {
        TFrameRecordGrid::LinkRow(AKey, ARow, ADataSet);
        return;
    }
    // The inline editor is tied to two sources: sortOrders supplies the choices, ADataSet holds
    // the edited value.
    CreateLinkFillControlToField(Bindings(), AKey, QStringLiteral("sortOrder"), sortOrders,
                                 ADataSet, ARow->InlineEditor(),
                                 QStringLiteral("sort_order_title"));
}

TFrameCollectionMeta::TFrameCollectionMeta(QWidget *AOwner, QObject *ABindSource)
    : TFrameRecordGrid(AOwner, ABindSource)
{
    Grid()->SetNamesColumnMinWidth(150);
}

QString TFrameCollectionMeta::GetViewTitle()
{
    return QCoreApplication::translate("TFrameCollectionMeta", "SEO");
}

// The captions use this class's own translation context. For the handle row the replacement runs
// after translation, so it also works on a translated text that keeps the "&&".
void TFrameCollectionMeta::AddRows()
{
    const auto tr = [](const char *AText) {
        return QCoreApplication::translate("TFrameCollectionMeta", AText);
    };
    AddRow(QStringLiteral("seo_title"), TextRow(tr("Page title")));
    AddRow(QStringLiteral("seo_description"), MemoRow(tr("Meta description")));
    // A caption label shows "&&" as it is; the text means one "&".
    AddRow(QStringLiteral("handle"),
           TextRow(tr("URL && handle").replace(QStringLiteral("&&"), QStringLiteral("&"))));
}
