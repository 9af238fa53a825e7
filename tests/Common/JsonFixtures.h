#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QPoint>
#include <QStringList>

#include "Qel.API.Types.h"

// Small classes with a field of each kind the mapper knows.

class TFixtureChild : public TApiObject
{
public:
    QString FName;

    bool IsEmpty() const override { return FName.isEmpty(); }

    QEL_JSON_FIELDS(TFixtureChild, TApiObject, QEL_FIELD(FName))
};

// Only fields that can be empty, so a fresh one writes {} with the ToJson options.
class TFixtureEmptyable : public TApiObject
{
public:
    QString FProductType;
    QString fooBar;
    QString FRenamed;
    QStringList FFormatted;
    Nullable<QString> FTitle;
    Nullable<bool> FTaxable;
    Nullable<double> FWeight;
    Nullable<int> FPosition;
    qel::TList<QString> FTags;
    qel::TList<int> FNumbers;
    qel::TObjectList<TFixtureChild> FItems;
    std::unique_ptr<TFixtureChild> FChild;
    TFixtureChild FOwned;
    bool FTagsSpecified = false;
    qel::TList<QString> FConditional;
    QString FHidden;

    QEL_JSON_FIELDS(TFixtureEmptyable, TApiObject, QEL_FIELD(FProductType), QEL_FIELD(fooBar),
                    QEL_FIELD(FRenamed, JSONName("first")), QEL_FIELD(FFormatted),
                    QEL_FIELD(FTitle), QEL_FIELD(FTaxable, JsonIsNullable()), QEL_FIELD(FWeight),
                    QEL_FIELD(FPosition, JsonIsNullable()), QEL_FIELD(FTags, JsonListReflect()),
                    QEL_FIELD(FNumbers, JsonListReflect()),
                    QEL_FIELD(FItems, JsonObjectListReflect()), QEL_FIELD(FChild),
                    QEL_FIELD(FOwned), QEL_FIELD(FTagsSpecified, JsonIgnore()),
                    QEL_FIELD(FConditional, JsonIsArray("TagsSpecified")),
                    QEL_FIELD(FHidden, JSONMarshalled(false)))
};

// Reverses texts, standing in for an encrypting interceptor.
class TReverseInterceptor final : public TQelJSONInterceptor
{
public:
    static QString Reverse(const QString &AText)
    {
        QString result;
        for (auto it = AText.crbegin(); it != AText.crend(); ++it)
            result += *it;
        return QLatin1Char('<') + result + QLatin1Char('>');
    }
    QString StringConverter(const QString &AValue) const override { return Reverse(AValue); }
    QString StringReverter(const QString &AArg) const override
    {
        return Reverse(AArg.mid(1, AArg.size() - 2)).mid(1).chopped(1);
    }
};

// Adds the fields that are never empty, and ones the mapper passes over.
class TFixture : public TFixtureEmptyable
{
public:
    bool FActive = false;
    int FCount = 0;
    qint64 FBig = 0;
    quint64 FHuge = 0;
    double FPrice = 0;
    QDateTime FUpdatedAt;
    QByteArray FBytes;
    QString FSecret;
    TFixture *FParent = nullptr;
    std::function<void()> FOnChange;

    QEL_JSON_FIELDS(TFixture, TFixtureEmptyable, QEL_FIELD(FActive), QEL_FIELD(FCount),
                    QEL_FIELD(FBig), QEL_FIELD(FHuge), QEL_FIELD(FPrice), QEL_FIELD(FUpdatedAt),
                    QEL_FIELD(FBytes),
                    QEL_FIELD(FSecret, JsonReflect(std::make_shared<TReverseInterceptor>())),
                    QEL_FIELD(FParent), QEL_FIELD(FOnChange))
};

// A field type the mapper does not know.
class TFixtureUnsupported : public TApiObject
{
public:
    QPoint FPoint;

    QEL_JSON_FIELDS(TFixtureUnsupported, TApiObject, QEL_FIELD(FPoint))
};

// A generic container declares its table like any class.
template <class T> class TFixtureEdge : public TApiObject
{
public:
    QString FCursor;
    T FNode;

    QEL_JSON_FIELDS(TFixtureEdge, TApiObject, QEL_FIELD(FCursor), QEL_FIELD(FNode))
};

template <class T> class TFixtureConnection : public TApiObject
{
public:
    qel::TObjectList<TFixtureEdge<T>> FEdges;

    QEL_JSON_FIELDS(TFixtureConnection, TApiObject, QEL_FIELD(FEdges, JSONName("edges")))
};

// A condition named after a getter; a re-declared field with a new member name.
class TFixtureDerived : public TFixtureEmptyable
{
public:
    bool HasConditional() const { return !FConditional.isEmpty(); }

    QEL_JSON_FIELDS(TFixtureDerived, TFixtureEmptyable, QEL_FIELD(FItems, JSONName("childItems")),
                    QEL_FIELD(FConditional, JsonIsArray("HasConditional")),
                    QEL_PROPERTY(HasConditional))
};
