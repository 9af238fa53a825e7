/*
 * Works through a shared list of waiting IDs in batches. TakeBatch copies the head of the list,
 * BuildVariables writes that copy as JSON, and FinishBatch strikes it off the list. One mutex
 * guards both lists, so IDs can be appended between these steps.
 */
#include "Shopify.CacheTask.Images.h"

#include "Qel.JsonWriter.h"

// --- TShopifyIDCacheTask -------------------------------------------------------------------------

void TShopifyIDCacheTask::AppendCacheIDs(const QStringList &AList)
{
    std::lock_guard LGuard(FLock);
    for (const QString &LId : AList)
        if (!FCacheIDs.contains(LId))
            FCacheIDs.append(LId);
}

QStringList TShopifyIDCacheTask::CacheIDs() const
{
    std::lock_guard LGuard(FLock);
    return FCacheIDs;
}

int TShopifyIDCacheTask::CacheIDsCount() const
{
    std::lock_guard LGuard(FLock);
    return int(FCacheIDs.size());
}

QStringList TShopifyIDCacheTask::TakeBatch()
{
    std::lock_guard LGuard(FLock);
    FExecIDs = FCacheIDs.mid(0, CBatchSize);
    return FExecIDs;
}

bool TShopifyIDCacheTask::FinishBatch()
{
    std::lock_guard LGuard(FLock);
    // Removal goes by value, so IDs appended meanwhile stay. With 250 waiting, three rounds take
    // 100, 100 and 50, and return true, true, false.
    for (const QString &LId : std::as_const(FExecIDs))
        FCacheIDs.removeOne(LId);
    FExecIDs.clear();
    return !FCacheIDs.isEmpty();
}

QString TShopifyIDCacheTask::BuildVariables()
{
    std::lock_guard LGuard(FLock);
    if (FExecIDs.isEmpty())
        return QString();
    qel::TJson LIds = qel::TJson::array();
    for (const QString &LId : std::as_const(FExecIDs))
        LIds.push_back(LId.toStdString());
    qel::TJson LVariables = qel::TJson::object();
    LVariables["ids"] = std::move(LIds);
    return QString::fromLatin1(qel::JsonToText(LVariables));
}
