/*
 * Defines the entity record of the store together with one subclass per kind of row. The base
 * class supplies the table name, TEntity adds the list of selected IDs, and the subclasses differ
 * by type alone. Because copies are made through the virtual NewInstance, code holding a base
 * pointer gets an object of the right subclass.
 */
#pragma once

#include <memory>

#include <QVariantList>

#include "Qel.Entity.h"

// The store's entity: a record with the IDs of the rows chosen for a mass edit.
class TEntity : public TEntityBase
{
public:
    using TEntityBase::TEntityBase;
    std::unique_ptr<TEntityBase> NewInstance() const override
    {
        // The new object takes over the table name but starts with an empty selection; FSelected
        // is not copied.
        return std::make_unique<TEntity>(TableName());
    }

    const QVariantList &Selected() const { return FSelected; }
    QVariantList &Selected() { return FSelected; }
    void SetSelected(const QVariantList &AValue) { FSelected = AValue; }

private:
    QVariantList FSelected;
};

// Repeats NewInstance in the generated class because the inherited one would create a plain
// TEntity and lose the subclass.
#define QEL_STORE_ENTITY(Name)                                                                     \
    class Name : public TEntity                                                                    \
    {                                                                                              \
    public:                                                                                        \
        using TEntity::TEntity;                                                                    \
        std::unique_ptr<TEntityBase> NewInstance() const override                                  \
        {                                                                                          \
            return std::make_unique<Name>(TableName());                                            \
        }                                                                                          \
    };

QEL_STORE_ENTITY(TEntityProduct)
QEL_STORE_ENTITY(TEntityVariant)
QEL_STORE_ENTITY(TEntityInventoryItem)
QEL_STORE_ENTITY(TEntityProductCollections)
QEL_STORE_ENTITY(TEntityProductImages)
QEL_STORE_ENTITY(TEntityLocation)

#undef QEL_STORE_ENTITY
