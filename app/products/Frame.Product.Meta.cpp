/*
 * Builds a record grid with the editors for a product's page title, meta description, handle and
 * tags, and links each editor to a data field. The links work only while the frame is visible and
 * no update is running. The update hooks and the show and hide events each change one of these
 * conditions, then let UpdateLinksActive work out the state again.
 */
#include "Frame.Product.Meta.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Frame.FieldLinks.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.Edit.Grid.h"
#include "Shopify.Edit.Properties.h"

namespace {
QString TrFrameProductMeta(const char *AText)
{
    return QCoreApplication::translate("TFrameProductMeta", AText);
}
} // namespace

TFrameProductMeta::TFrameProductMeta(QWidget *AOwner, QObject *ABindSource)
    : TFrameBind(AOwner, ABindSource)
{
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    // The names column keeps the grid's own minimum.
    vgData = qel::NewRecordGrid(
        LayoutClient(), QStringLiteral("vgData"),
        {.NamesColumnWidth = 150, .NamesColumnMinWidth = 50, .RowMinHeight = 38});
    layout->addWidget(vgData);

    vgData->AddRow(
        QStringLiteral("seo_title"),
        TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowEditProperties>())
            .SetCaption(TrFrameProductMeta("Page title")));
    vgData->AddRow(
        QStringLiteral("seo_description"),
        TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowMemoProperties>())
            .SetCaption(TrFrameProductMeta("Meta description")));
    // A row caption is plain text: one "&".
    vgData->AddRow(
        QStringLiteral("handle"),
        TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowEditProperties>())
            .SetCaption(TrFrameProductMeta("URL & handle")));
    vgData->AddRow(
        QStringLiteral("tags"),
        TVerticalGridRowParams::Create(RowPropertiesClass<TShopifyProductTagsEditProperties>())
            .SetCaption(TrFrameProductMeta("Tags")));
    if (auto *title =
            qobject_cast<QLineEdit *>(vgData->GetRow(QStringLiteral("seo_title"))->InlineEditor()))
        title->setPlaceholderText(TrFrameProductMeta("Page title"));
    if (QWidget *memo = vgData->GetRow(QStringLiteral("seo_description"))->InlineEditor())
        memo->setFixedHeight(80);

    // The links take the inline editors, so the rows have to exist by now. Each name serves as
    // both row key and field name.
    FLinks = new qel::TFrameFieldLinks(this);
    for (const char *field : {"seo_title", "seo_description", "handle", "tags"})
        FLinks->Add(QString::fromLatin1(field),
                    vgData->GetRow(QString::fromLatin1(field))->InlineEditor());
    FLinks->SetBindSource(ABindSource);
    // The frame is not visible while it is being constructed, so the links start off and the first
    // showEvent turns them on.
    UpdateLinksActive();
}

TFrameProductMeta::~TFrameProductMeta() = default;

QString TFrameProductMeta::GetViewTitle()
{
    // A tab text: "&&" shows one "&".
    return TrFrameProductMeta("SEO && Tags");
}

void TFrameProductMeta::DoBeginUpdate()
{
    // The links go off before the base class starts its part of the update.
    FUpdating = true;
    UpdateLinksActive();
    TFrameBind::DoBeginUpdate();
}

void TFrameProductMeta::DoEndUpdate()
{
    // The reverse order of DoBeginUpdate: the base finishes while the links are still off. On a
    // hidden tab they stay off until showEvent.
    TFrameBind::DoEndUpdate();
    FUpdating = false;
    UpdateLinksActive();
}

void TFrameProductMeta::showEvent(QShowEvent *AEvent)
{
    TFrameBind::showEvent(AEvent);
    UpdateLinksActive();
}

void TFrameProductMeta::hideEvent(QHideEvent *AEvent)
{
    // Qt clears the visible state before it sends this event, so isVisible() already gives false
    // here when the tab is hidden.
    TFrameBind::hideEvent(AEvent);
    UpdateLinksActive();
}

void TFrameProductMeta::UpdateLinksActive()
{
    // Turned on, the links show the current record at once.
    FLinks->SetActive(!FUpdating && isVisible());
}

void TFrameProductMeta::DoSetBindSourceDB(QObject *AValue)
{
    TFrameBind::DoSetBindSourceDB(AValue);
    FLinks->SetBindSource(AValue);
}
