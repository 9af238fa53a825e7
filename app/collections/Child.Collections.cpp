/*
 * Fills in what a details-list screen needs to show collections: the view model, the title, the
 * tabs, the grid columns and the filter frame. Columns are tied to the data by field name, and
 * tabs are named by class-name strings, so both must match names used elsewhere in the program.
 * The filter frame works on the criteria of the screen's view model.
 */
#include "Child.Collections.h"

#include <QCoreApplication>

#include "Frame.Filter.Collections.h"
#include "Qel.Data.Bind.h"
#include "Qel.FMX.Grid.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.Grid.Thumbs.Collection.h"
#include "Shopify.ViewModel.Collections.h"

namespace {
// A free function has no tr() of the screen's class, so the context is passed by name. A text
// without a translation comes back unchanged.
QString TrChildCollections(const char *AText)
{
    return QCoreApplication::translate("TChildCollections", AText);
}
} // namespace

TChildCollections::TChildCollections(QWidget *AOwner)
    : TChildDetailsList(AOwner, TCollectionGridThumbs::KGridName)
{
}

std::unique_ptr<TViewModelChild> TChildCollections::ViewModelClass()
{
    return std::make_unique<TViewModelCollections>();
}

QString TChildCollections::GetViewTitle()
{
    return TrChildCollections("Collections");
}

QStringList TChildCollections::DetailsTabClasses() const
{
    // These strings must equal the names given in RegisterCollectionsClasses.
    return {QStringLiteral("TFrameCollectionDetails"), QStringLiteral("TFrameCollectionConditions"),
            QStringLiteral("TFrameCollectionMeta")};
}

void TChildCollections::AddGridColumns(TLinkGridToDataSource *ALink)
{
    // Captions are translated first and put in capitals afterwards, by the rules of the user's
    // language.
    const QLocale locale;
    // The image column carries the collection's ID; the thumbnail source draws by it.
    AddLinkGridColumn(ALink, TColumnParams::Create(QStringLiteral("image"))
                                 .SetCaption(QString())
                                 .SetFixedWidth(50)
                                 .SetColumnStyle(QStringLiteral("ColumnThumb"))
                                 .SetReadOnly(true));
    AddLinkGridColumn(ALink, TColumnParams::Create(QStringLiteral("title"))
                                 .SetCaption(QStringLiteral("TITLE"))
                                 .SetWidth(250)
                                 .SetReadOnly(true));
    AddLinkGridColumn(ALink, TColumnParams::Create(QStringLiteral("isCustom"))
                                 .SetCaption(locale.toUpper(TrChildCollections("Is Manual")))
                                 .SetFixedWidth(80)
                                 .SetColumnStyle(QStringLiteral("CheckColumn"))
                                 .SetReadOnly(true));
    AddLinkGridColumn(ALink, TColumnParams::Create(QStringLiteral("updatedAt"))
                                 .SetCaption(locale.toUpper(TrChildCollections("Last Updated")))
                                 .SetWidth(145)
                                 .SetReadOnly(true));
}

TFrameBase *TChildCollections::CreateFilterFrame(TQelMultiView *ADrawer)
{
    auto *filter = new TFrameFilterCollections(ADrawer);
    // ViewModel() is used without a null check, so the view model must exist before the filter
    // frame is created.
    filter->SetFilterCriteria(ViewModel()->FilterCriteria());
    return filter;
}
