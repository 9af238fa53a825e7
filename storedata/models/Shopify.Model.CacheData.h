#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "Qel.DataSet.CacheQuery.h"
#include "Qel.Entity.h"
#include "Shopify.Model.h"

// A model over one table of the store database: a cache query with the kind's SELECT text,
// paged by "PageIndex" and "RecCount", whose rows are copied into a view's table by field name
// and whose edited records are written back with Update.
class TModelCacheData : public TModelBase
{
public:
    // Binds the query to the registered data connection, which must exist by now.
    TModelCacheData();
    ~TModelCacheData() override;

    TQelCacheQuery *ViewData() const { return FCachedData.get(); }
    bool HasData() const { return FCachedData->Active() && FCachedData->RecordCount() > 0; }
    // Appends a copy of every row of the query to ADataSet.
    void CopyDataSetTo(TQelDataSet *ADataSet);
    bool Update(TEntityBase *AEntity) { return DoUpdate(AEntity); }

protected:
    // Opens the kind's SQL; "Params" (a map) binds its named values, "PageIndex" and
    // "RecCount" page it.
    void DoRefresh(const TModelArgs &Args) override;
    void DoClear() override;
    virtual QString GetSQLText() const { return QString(); }
    virtual bool DoUpdate(TEntityBase *AEntity);
    // The source's current row into the target's current row, field by field of the same
    // name; target fields without a source field keep their values.
    virtual void DoCopyRecord(TQelDataSet *ATarget, TQelDataSet *ASource);

    // Sets the target's "image" field, when it has one, to the source row's id.
    static void CopyIdToImage(TQelDataSet *ATarget, TQelDataSet *ASource);
    // Writes the modified fields of AColumns (but "id") with one UPDATE of ATable for the
    // entity's id, or for every ID of AIDs when given; the values are bound. False when
    // nothing was modified or the statement failed.
    bool UpdateCache(const TEntityBase &AEntity, const QString &ATable, const QStringList &AColumns,
                     const QStringList &AIDs = {});
    // Closes the query, sets the SELECT text and, when the text argument AKey is not blank,
    // binds it to the parameter AParam and opens.
    void RefreshByKey(const TModelArgs &Args, const QString &AKey, const QString &AParam);
    // Closes the query, logging what failed, for a refresh that did not go through.
    void RefreshFailed(const std::exception &E);
    QString ClassName() const { return qel::ClassNameOf(*this); }
    // The core's data connection, else the registered service.
    static std::shared_ptr<IDataConnection> DataConnection();

    std::unique_ptr<TQelCacheQuery> FCachedData;
};

namespace qel {
// A bound value that stores what the field's SQL literal would write.
QVariant EntityFieldParam(const TEntityField &AField);
inline bool IsNewID(const QString &AID)
{
    return AID.startsWith(QLatin1String("newid_"));
}
} // namespace qel
