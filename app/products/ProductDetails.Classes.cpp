/*
 * Registers the five detail frames under the names that the tabs of TProductDetailsHost use, so a
 * changed string must change in both places. Details and Meta go through a local template that
 * also accepts a bind source as parent.
 */
#include "ProductDetails.Classes.h"

#include "Frame.Base.h"
#include "Frame.Product.Collections.h"
#include "Frame.Product.Details.h"
#include "Frame.Product.Media.h"
#include "Frame.Product.Meta.h"
#include "Frame.Product.Options.h"
#include "Qel.FMX.ClassRegistry.h"

namespace {
// A record-editor frame: a widget parent is its owner, any other parent its bind source.
template <class T> void RegisterBindFrameClass(const QString &AName)
{
    // The widget test comes first because a widget is a QObject too. A null parent fails it and
    // gives a frame with neither owner nor bind source.
    qel::TClassRegistry::Instance().Register(AName, [](QObject *AParent) -> QObject * {
        if (auto *owner = qobject_cast<QWidget *>(AParent))
            return new T(owner);
        return new T(nullptr, AParent);
    });
    RegisterFrameClassMeta(AName, &T::staticMetaObject);
}
} // namespace

void RegisterProductDetailsClasses()
{
    RegisterBindFrameClass<TFrameProductDetails>(QStringLiteral("TFrameProductDetails"));
    RegisterFrameClass<TFrameProductOptions>(QStringLiteral("TFrameProductOptions"));
    RegisterFrameClass<TFrameProductCollections>(QStringLiteral("TFrameProductCollections"));
    RegisterFrameClass<TFrameProductMedia>(QStringLiteral("TFrameProductMedia"));
    RegisterBindFrameClass<TFrameProductMeta>(QStringLiteral("TFrameProductMeta"));
}
