/*
 * Keeps a model's state and owns the registry of shared models. A state change is stored under the
 * model's own lock, and a return to Empty then runs the clear hook. The registry keys each model
 * by its run-time class name, so adding, finding and removing go by class, not by instance.
 */
#include "Shopify.Model.h"

#include "Shopify.Data.Connection.h"

TModelState TModelBase::State() const
{
    QMutexLocker lock(&FLock);
    return FState;
}

void TModelBase::SetState(TModelState AValue)
{
    {
        // The lock ends with this block, before Clear runs: QMutex is not recursive by default, so
        // a DoClear that reads State would otherwise deadlock.
        QMutexLocker lock(&FLock);
        if (FState == AValue)
            return;
        FState = AValue;
    }
    if (AValue == TModelState::Empty)
        Clear();
}

std::shared_ptr<IDataConnection> TModelBase::GetDataConnection()
{
    std::shared_ptr<IDataConnection> result;
    if (!PlatformServiceSupports<IDataConnection>(result))
        Log::w(
            QStringLiteral("TModelBase.GetDataConnection: Service IDataConnection not found!!!"));
    return result;
}

TModelFactory::~TModelFactory()
{
    Clear();
}

bool TModelFactory::Add(std::unique_ptr<TModelAbstract> &AModel)
{
    if (!AModel)
        return false;
    const QString name = qel::ClassNameOf(*AModel);
    if (FItems.count(name) > 0)
        return false;
    FItems.emplace(name, std::move(AModel));
    return true;
}

void TModelFactory::Remove(const TModelAbstract *AModel)
{
    // The entry owns its model, so when AModel is the registered one the caller's pointer dangles
    // after the erase.
    if (AModel)
        FItems.erase(qel::ClassNameOf(*AModel));
}

void TModelFactory::Clear()
{
    // Freed outside the map, so a model's destructor never sees a half-cleared factory.
    std::map<QString, std::unique_ptr<TModelAbstract>> items;
    items.swap(FItems);
    items.clear();
}

void TModelFactory::RefreshAll()
{
    // A copy of the entries, so a refresh that registers another model cannot break the loop.
    std::vector<TModelAbstract *> models;
    for (const auto &[name, model] : FItems)
        models.push_back(model.get());
    // Models registered during this loop wait for the next call. The copy holds bare pointers, so
    // a Refresh must not remove a model still waiting here.
    for (TModelAbstract *model : models)
        model->Refresh();
}

TModelFactory &ModelFactory()
{
    static TModelFactory factory;
    return factory;
}
