#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QHashFunctions>
#include <QList>

#include "Qel.Exceptions.h"

namespace qel {
// The platform's list error: a duplicate key, a missing key, a position out of range.
QEL_DECLARE_EXCEPTION(EListError, EQelException);

struct TQtHash
{
    template <typename K> size_t operator()(const K &AKey) const noexcept { return qHash(AKey); }
};
} // namespace qel

// An owning dictionary that also keeps its keys in the order they were added. Values are
// released when they are removed, replaced or cleared, and with the dictionary.
template <typename TKey, typename TValue> class TObjectDictionaryWithIndex
{
public:
    using TPair = std::pair<TKey, TValue *>;

    TObjectDictionaryWithIndex() = default;
    Q_DISABLE_COPY_MOVE(TObjectDictionaryWithIndex)

    qsizetype Count() const { return qsizetype(FItems.size()); }
    bool ContainsKey(const TKey &AKey) const { return FItems.count(AKey) > 0; }

    // Raises "Duplicates not allowed" when the key is present (AValue is then released).
    void Add(const TKey &AKey, std::unique_ptr<TValue> AValue)
    {
        if (ContainsKey(AKey))
            throw qel::EListError(QStringLiteral("Duplicates not allowed"));
        FItems.emplace(AKey, std::move(AValue));
        FKeysByIndex.append(AKey);
    }

    // Replacing the value of a key releases the old value and keeps the key's position.
    void AddOrSetValue(const TKey &AKey, std::unique_ptr<TValue> AValue)
    {
        auto it = FItems.find(AKey);
        if (it != FItems.end())
            it->second = std::move(AValue);
        else
            Add(AKey, std::move(AValue));
    }

    // None when the key is missing.
    TValue *TryGetValue(const TKey &AKey) const
    {
        auto it = FItems.find(AKey);
        return it != FItems.end() ? it->second.get() : nullptr;
    }

    // Raises "Item not found" when the key is missing.
    TValue *Item(const TKey &AKey) const
    {
        auto it = FItems.find(AKey);
        if (it == FItems.end())
            throw qel::EListError(QStringLiteral("Item not found"));
        return it->second.get();
    }

    // Takes the value out without releasing it; none when the key is missing.
    std::unique_ptr<TValue> Extract(const TKey &AKey)
    {
        auto it = FItems.find(AKey);
        if (it == FItems.end())
            return nullptr;
        std::unique_ptr<TValue> value = std::move(it->second);
        FItems.erase(it);
        FKeysByIndex.removeOne(AKey);
        return value;
    }

    void Remove(const TKey &AKey) { Extract(AKey); }

    void Clear()
    {
        FKeysByIndex.clear();
        FItems.clear();
    }

    // Sorts the key order only; the dictionary is unchanged.
    void Sort() { std::sort(FKeysByIndex.begin(), FKeysByIndex.end()); }

    const QList<TKey> &Keys() const { return FKeysByIndex; }

    TKey GetKeyByIndex(qsizetype AIndex) const
    {
        if (AIndex < 0 || AIndex >= FKeysByIndex.size())
            throw qel::EListError(QStringLiteral("Item not found"));
        return FKeysByIndex.at(AIndex);
    }

    // None for a position out of range.
    TValue *GetItemByIndex(qsizetype AIndex) const
    {
        if (AIndex < 0 || AIndex >= FKeysByIndex.size())
            return nullptr;
        return TryGetValue(FKeysByIndex.at(AIndex));
    }

    TKey KeyByIndex(qsizetype AIndex) const { return GetKeyByIndex(AIndex); }
    TValue *ItemByIndex(qsizetype AIndex) const { return GetItemByIndex(AIndex); }

    std::vector<TPair> ToArrayByIndex() const
    {
        std::vector<TPair> pairs;
        pairs.reserve(size_t(FKeysByIndex.size()));
        for (const TKey &key : FKeysByIndex)
            pairs.emplace_back(key, TryGetValue(key));
        return pairs;
    }

private:
    std::unordered_map<TKey, std::unique_ptr<TValue>, qel::TQtHash> FItems;
    QList<TKey> FKeysByIndex;
};
