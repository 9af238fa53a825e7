#pragma once

#include <map>
#include <memory>

#include <QMutex>
#include <QString>

#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.Model.h"
#include "Qel.SysUtils.h"

class IShopifyConnection;
class IDataConnection;

enum class TModelState
{
    Empty,
    Working,
    Done
};

struct TModelStateHelper
{
    static bool IsEmpty(TModelState AState) { return AState == TModelState::Empty; }
    static bool IsWorking(TModelState AState) { return AState == TModelState::Working; }
    static bool IsDone(TModelState AState) { return AState == TModelState::Done; }
};

// Base of the store models and view models: a state guarded by the model's own lock, a clear
// hook run when the state returns to Empty, and lookups of the two store services.
class TModelBase : public TModelAbstract
{
public:
    TModelBase() = default;
    ~TModelBase() override = default;

    TModelState State() const;
    void SetState(TModelState AValue);
    void Clear() { DoClear(); }

    // The store connection from the platform's registry; empty (and a warning) when missing.
    // A template so that this header needs only the declaration of IShopifyConnection.
    template <class I = IShopifyConnection> static std::shared_ptr<I> GetApiConnection()
    {
        std::shared_ptr<I> result;
        if (!PlatformServiceSupports<I>(result))
            Log::w(QStringLiteral(
                "TModelBase.GetApiConnection: Service IShopifyConnection not found!!!"));
        return result;
    }
    // The store database from the platform's registry; empty (and a warning) when missing.
    static std::shared_ptr<IDataConnection> GetDataConnection();

protected:
    virtual void DoClear() {}

private:
    mutable QMutex FLock;
    TModelState FState = TModelState::Empty;
};

// The shared models by class name; owns them. Used on the main thread only.
class TModelFactory final
{
public:
    TModelFactory() = default;
    ~TModelFactory();
    TModelFactory(const TModelFactory &) = delete;
    TModelFactory &operator=(const TModelFactory &) = delete;

    // Takes AModel unless a model of its class is registered already; then the caller keeps
    // it (the result tells which).
    bool Add(std::unique_ptr<TModelAbstract> &AModel);
    // Removes and frees the model registered under the class of AModel.
    void Remove(const TModelAbstract *AModel);
    void Clear();
    bool Contains(const QString &AModelClass) const { return FItems.count(AModelClass) > 0; }
    template <class T> bool Contains() const { return Contains(qel::ClassNameOf(typeid(T))); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Refresh without arguments on every model.
    void RefreshAll();

    // The registered model of class T; when none, a new one registered here if ACreate.
    template <class T> T *ModelOf(bool ACreate = true)
    {
        const QString name = qel::ClassNameOf(typeid(T));
        auto it = FItems.find(name);
        if (it != FItems.end())
            return dynamic_cast<T *>(it->second.get());
        if (!ACreate)
            return nullptr;
        auto model = std::make_unique<T>();
        T *result = model.get();
        FItems.emplace(name, std::move(model));
        return result;
    }

private:
    std::map<QString, std::unique_ptr<TModelAbstract>> FItems;
};

// The process's factory, made on first use.
TModelFactory &ModelFactory();
