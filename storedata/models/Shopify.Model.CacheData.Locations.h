#pragma once

#include "Shopify.Model.CacheData.h"

// The locations cache, paged; read only.
class TModelCacheDataLocations : public TModelCacheData
{
protected:
    QString GetSQLText() const override { return QStringLiteral("SELECT * FROM locations"); }
};
