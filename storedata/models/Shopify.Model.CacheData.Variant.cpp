/*
 * Selects, copies and writes back cached variants by the products they belong to. A refresh stores
 * the requested product IDs in FProductIDs first, because GetSQLText shapes its WHERE clause from
 * that list and the binding must then supply the same parameter names. It replaces the base
 * refresh without calling it, so "Params", "PageIndex" and "RecCount" have no effect here. Updates
 * go through the base's UpdateCache, limited to the columns listed here.
 */
#include "Shopify.Model.CacheData.Variant.h"

namespace {
// Both the SQL text and the binding take their names from here, so they stay in step. The colon
// belongs to the SQL text only: index 2 gives id_parent_2, written there as :id_parent_2.
QString ParentParam(qsizetype AIndex)
{
    return QStringLiteral("id_parent_%1").arg(AIndex);
}
} // namespace

const QStringList &TModelCacheDataVariants::UpdateColumns()
{
    // UpdateCache puts these names into the SQL text as they stand, so each must be a column of
    // variants. It skips "id", which only picks the row.
    static const QStringList columns{QStringLiteral("id"),
                                     QStringLiteral("title"),
                                     QStringLiteral("sku"),
                                     QStringLiteral("barcode"),
                                     QStringLiteral("tracked"),
                                     QStringLiteral("inventoryPolicy"),
                                     QStringLiteral("inventoryQuantity"),
                                     QStringLiteral("price"),
                                     QStringLiteral("compareAtPrice"),
                                     QStringLiteral("taxable"),
                                     QStringLiteral("taxCode"),
                                     QStringLiteral("unitCost"),
                                     QStringLiteral("requiresShipping"),
                                     QStringLiteral("weight"),
                                     QStringLiteral("weightUnit"),
                                     QStringLiteral("countryCodeOfOrigin"),
                                     QStringLiteral("provinceCodeOfOrigin"),
                                     QStringLiteral("harmonizedSystemCode"),
                                     QStringLiteral("displayName"),
                                     QStringLiteral("availableForSale")};
    return columns;
}

QString TModelCacheDataVariants::GetSQLText() const
{
    QString sql = QStringLiteral("SELECT * FROM variants");
    if (FProductIDs.size() == 1)
        return sql + QStringLiteral(" WHERE id_parent = :id_parent");
    QStringList marks;
    for (qsizetype i = 0; i < FProductIDs.size(); ++i)
        marks << QLatin1Char(':') + ParentParam(i);
    return sql + QStringLiteral(" WHERE id_parent in (") + marks.join(QLatin1Char(',')) +
           QLatin1Char(')');
}

void TModelCacheDataVariants::DoRefresh(const TModelArgs &Args)
{
    // Closed before the arguments are read, so an early return below leaves no rows of the earlier
    // products on show.
    FCachedData->Close();
    FCachedData->Unprepare();
    FProductIDs.clear();
    QString productID;
    bool onlyRefresh = false;
    if (TModelParams::ParseArgsValue(Args, QStringLiteral("ProductID"), productID))
        FProductIDs << productID;
    else if (!TModelParams::ParseArgsValue(Args, QStringLiteral("ProductIDs"), FProductIDs) &&
             !TModelParams::ParseArgsValue(Args, QStringLiteral("OnlyRefresh"), onlyRefresh))
        return;
    // Past this point the list holds at least one ID, so the IN form is not built without names.
    if (FProductIDs.isEmpty() || FProductIDs.first().trimmed().isEmpty())
        return;
    try {
        FCachedData->SetSQL(GetSQLText());
        if (FProductIDs.size() == 1)
            FCachedData->SetParam(QStringLiteral("id_parent"), FProductIDs.first());
        else
            for (qsizetype i = 0; i < FProductIDs.size(); ++i)
                FCachedData->SetParam(ParentParam(i), FProductIDs.at(i));
        FCachedData->Open();
    } catch (const std::exception &E) {
        RefreshFailed(E);
    }
}

bool TModelCacheDataVariants::DoUpdate(TEntityBase *AEntity)
{
    return AEntity && UpdateCache(*AEntity, QStringLiteral("variants"), UpdateColumns());
}

void TModelCacheDataVariants::DoCopyRecord(TQelDataSet *ATarget, TQelDataSet *ASource)
{
    // The id goes in first as a fallback: when the query has an image column of its own, the base
    // copy overwrites it.
    CopyIdToImage(ATarget, ASource);
    TModelCacheData::DoCopyRecord(ATarget, ASource);
}
