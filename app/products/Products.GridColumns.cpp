/*
 * Describes the columns of the products grid and keeps their widths within limits when the
 * merchant drags a header. The column array is in on-screen order, and the resize handler finds a
 * link column by the grid column's index, so both sides must keep the same order. The scope object
 * brackets such column work with the grid's begin and end calls.
 */
#include "Products.GridColumns.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include "Qel.Data.Bind.h"
#include "Qel.FMX.Grid.h" // before the bind links, which need the grid classes whole
#include "Shopify.FMX.Classes.h"

namespace qel {

void AddProductsColumns(TLinkGridToDataSource *ALink)
{
    // Translates first and upper-cases after, so that the locale's own casing rules apply to the
    // translated text.
    const auto caption = [](const char *AText) {
        return QLocale().toUpper(QCoreApplication::translate("TChildProducts", AText));
    };
    // The id column is the one left without SetReadOnly, because its cells hold the tick boxes.
    const TColumnParams columns[] = {
        TColumnParams::Create(QStringLiteral("id"))
            .SetCaption(QString())
            .SetColumnStyle(QStringLiteral("SelectColumn"))
            .SetFixedWidth(32),
        TColumnParams::Create(QStringLiteral("image"))
            .SetCaption(QString())
            .SetColumnStyle(QStringLiteral("ColumnThumb"))
            .SetFixedWidth(50)
            .SetReadOnly(true),
        TColumnParams::Create(QStringLiteral("title"))
            .SetCaption(caption("Product title"))
            .SetWidth(230)
            .SetMinWidth(100)
            .SetReadOnly(true),
        TColumnParams::Create(QStringLiteral("status"))
            .SetCaption(caption("Status"))
            .SetColumnStyle(QStringLiteral("ColumnStatus"))
            .SetFixedWidth(68)
            .SetReadOnly(true),
        TColumnParams::Create(QStringLiteral("productType"))
            .SetCaption(caption("Product type"))
            .SetWidth(120)
            .SetMinWidth(90)
            .SetMaxWidth(300)
            .SetReadOnly(true),
        TColumnParams::Create(QStringLiteral("vendor"))
            .SetCaption(caption("Vendor"))
            .SetWidth(120)
            .SetMinWidth(90)
            .SetMaxWidth(300)
            .SetReadOnly(true),
    };
    for (const TColumnParams &params : columns)
        AddLinkGridColumn(ALink, params);
}

void ResizeColumnsWithinLimits(TQelGrid *AGrid, TLinkGridToDataSource *ALink)
{
    // The handler stays in the grid's model and may be called after the link is gone; the guarded
    // pointer then reads null and the resize is ignored.
    QPointer<TLinkGridToDataSource> link = ALink;
    const TColumnResizeEvent onResize = [link](TQelGridColumn *AColumn, float ANewWidth) {
        if (!link || !AColumn)
            return;
        const int index = AColumn->Index();
        if (index < 0 || index >= int(link->Columns().size()))
            return;
        TLinkGridToDataSourceColumn *column = link->Columns()[size_t(index)].get();
        // For productType, limited to 90 to 300, a drag to 350 gives 300. SetWidth is skipped when
        // the column already has the resulting width.
        const float width = ClampColumnWidth(column, ANewWidth);
        if (int(width) != AColumn->Width())
            AColumn->SetWidth(int(width));
    };
    AGrid->Model()->SetModelData(QStringLiteral("on_column_resize"), QVariant::fromValue(onResize));
}

TColumnChangesHeld::TColumnChangesHeld(TQelGrid *AGrid) : FGrid(AGrid)
{
    FGrid->BeginColumnChanges();
}

TColumnChangesHeld::~TColumnChangesHeld()
{
    FGrid->EndColumnChanges();
}

} // namespace qel
