/*
 * Turns the filters of a list into the GraphQL text for the store and, for products, into an SQL
 * condition for the cache. Each criteria class supplies its search text and a description of its
 * connection and fragment; BuildListQuery joins these with the page size, cursor or node IDs that
 * the criteria carry. CanUseCache tells whether the cached rows will do without asking the store.
 * Search values for the store are escaped for double quotes, while the SQL condition binds its
 * values as parameters, so the two paths must not borrow each other's escaping.
 */
#include "Shopify.ViewModel.FilterCriteria.h"

#include <functional>

#include <QStringList>

#include "Qel.GraphQL.h"

namespace qel {
// Stops at the first character above U+0020, so empty text counts as blank, and so does a tab
// followed by a space. A no-break space, U+00A0, is above the limit and counts as text.
bool IsBlankFilterText(const QString &AText)
{
    for (const QChar ch : AText)
        if (ch.unicode() > 0x20)
            return false;
    return true;
}

QString SearchQuotedValue(const QString &AText)
{
    QString text = AText;
    // Backslashes go first. In the other order the backslash added before a quote would itself be
    // doubled, and the quote would end the value after all. With this order a"b\c becomes a\"b\\c.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return text;
}
} // namespace qel

namespace {
using TAddFields = std::function<void(TGraphQLObject *)>;
using TAddArguments = std::function<void(TGraphQLObject *)>;

// The merchant's terms as typed with one blank after them; blank terms stay as they are.
QString SearchTermsPart(const QString &ATerms)
{
    return qel::IsBlankFilterText(ATerms) ? ATerms : QString(ATerms + QLatin1Char(' '));
}

// `NAME:"value" ` when the value is not blank.
QString QuotedPart(const QString &AName, const QString &AValue)
{
    if (qel::IsBlankFilterText(AValue))
        return QString();
    // The value is escaped but not trimmed, and the blank at the end lets parts be joined without
    // a separator. The name vendor and the value Acme give vendor:"Acme" and one blank.
    return AName + QStringLiteral(":\"") + qel::SearchQuotedValue(AValue) + QStringLiteral("\" ");
}

struct TListDocument
{
    QString Connection; // "products"
    QString NodeQuery;  // the node query's operation name
    QString Fragment;   // "ProductData"
    QString TypeName;   // "Product"
    TAddFields Fields;  // the fragment's selection
};

// One page of the connection, or the nodes of NodeIDs, followed by the fragment definition.
QString BuildListQuery(const TShopifyFilterCriteria &ACriteria, const TListDocument &ADoc,
                       const TAddArguments &AExtraArguments = {})
{
    std::unique_ptr<TGraphQLObjectAutoFree> root;
    // IDs take precedence: with NodeIDs set, the page size, cursor, search text and extra
    // arguments are left out of the query.
    if (ACriteria.NodeIDs().isEmpty()) {
        root = TGraphQLObject::Query(QString());
        TGraphQLObject *list = root->EnterField(ADoc.Connection);
        list->AddArgument(QStringLiteral("first"), static_cast<qint32>(ACriteria.RecCount()));
        if (ACriteria.HasCursor())
            list->AddArgument(QStringLiteral("after"), ACriteria.Cursor());
        const QString search = ACriteria.GetSearchQuery();
        if (!qel::IsBlankFilterText(search))
            list->AddArgument(QStringLiteral("query"), search);
        if (AExtraArguments)
            AExtraArguments(list);
        list->EnterField(QStringLiteral("pageInfo"))
            ->AddField({QStringLiteral("hasNextPage"), QStringLiteral("hasPreviousPage")});
        list->EnterField(QStringLiteral("edges"))
            ->AddField(QStringLiteral("cursor"))
            ->EnterField(QStringLiteral("node"))
            ->AddFragment(ADoc.Fragment);
    } else {
        root = TGraphQLObject::Query(ADoc.NodeQuery);
        // Only the variable's name and type go into the text; the IDs themselves are not written
        // here and have to travel with the request.
        root->AddVariable(QStringLiteral("ids"), QStringLiteral("[ID!]!"))
            ->EnterField(QStringLiteral("nodes"))
            ->AddArgument(QStringLiteral("ids"), TGQLParam(QStringLiteral("ids")))
            ->AddFragment(ADoc.Fragment);
    }
    // Needed by both branches, since each refers to the fragment by name; without the definition
    // the document would be invalid GraphQL.
    ADoc.Fields(root->EnterFragmentDefinition(ADoc.Fragment, ADoc.TypeName));
    return root->ToString();
}

void AddSeo(TGraphQLObject *AObject)
{
    AObject->EnterField(QStringLiteral("seo"))
        ->AddField({QStringLiteral("title"), QStringLiteral("description")});
}
} // namespace

// ---- products ----

bool TFilterCriteriaProduct::CanUseCache() const
{
    return qel::IsBlankFilterText(FSearchTerms) && qel::IsBlankFilterText(FStatus) &&
           qel::IsBlankFilterText(FVendor) && qel::IsBlankFilterText(FProductTag) &&
           qel::IsBlankFilterText(FProductType);
}

// Terms and filters are joined by AND, while one term may match in any of four columns. For the
// terms "red shirt" and the vendor Acme, an empty AParams gets f0 = %red%, f1 = %shirt% and f2 =
// Acme, and AWhere is two bracketed OR groups followed by lower(vendor) = lower(:f2). With nothing
// set, AWhere is empty and the result is false.
bool TFilterCriteriaProduct::CacheCondition(QString &AWhere, QVariantMap &AParams) const
{
    QStringList parts;
    const auto bind = [&AParams](const QVariant &AValue) -> QString {
        // The size before the insert numbers the parameter, so each call of bind yields a new
        // name.
        const QString name = QStringLiteral("f%1").arg(AParams.size());
        AParams.insert(name, AValue);
        return QLatin1Char(':') + name;
    };
    const auto like = [](const QString &AText) -> QString {
        QString text = AText;
        // Makes wildcards in the text literal, with the backslash first because it is the escape
        // character itself: 50% becomes %50\%%, where the outer percent signs are the real
        // wildcards.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        text.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        return QLatin1Char('%') + text + QLatin1Char('%');
    };
    for (const QString &term :
         FSearchTerms.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString mark = bind(like(term));
        QStringList any;
        for (const char *column : {"title", "vendor", "productType", "tags"})
            any << QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(QLatin1String(column), mark);
        parts << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // A blank filter binds nothing, so it leaves no parameter that the SQL does not name.
    const auto equal = [&](const char *AColumn, const QString &AValue) {
        if (!qel::IsBlankFilterText(AValue))
            parts << QStringLiteral("lower(%1) = lower(%2)")
                         .arg(QLatin1String(AColumn), bind(AValue.trimmed()));
    };
    equal("status", FStatus);
    equal("vendor", FVendor);
    equal("productType", FProductType);
    // The tags column is searched as one text, so the tag is looked for inside it rather than
    // compared with the whole column.
    if (!qel::IsBlankFilterText(FProductTag))
        parts << QStringLiteral("tags LIKE %1 ESCAPE '\\'").arg(bind(like(FProductTag.trimmed())));
    AWhere = parts.join(QStringLiteral(" AND "));
    return !parts.isEmpty();
}

QString TFilterCriteriaProduct::GetSearchQuery() const
{
    // Blank filters yield empty text, so the terms shirt and the vendor Acme give shirt
    // vendor:"Acme" and a trailing blank.
    return SearchTermsPart(FSearchTerms) + QuotedPart(QStringLiteral("vendor"), FVendor) +
           QuotedPart(QStringLiteral("status"), FStatus) +
           QuotedPart(QStringLiteral("tag"), FProductTag) +
           QuotedPart(QStringLiteral("product_type"), FProductType);
}

QString TFilterCriteriaProduct::DoBuildQuery() const
{
    return BuildListQuery(
        *this,
        {QStringLiteral("products"), QStringLiteral("getNodeByIDs"), QStringLiteral("ProductData"),
         QStringLiteral("Product"), [](TGraphQLObject *F) {
             F->AddField({QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("status"),
                          QStringLiteral("productType"), QStringLiteral("vendor"),
                          QStringLiteral("description"), QStringLiteral("descriptionHtml"),
                          QStringLiteral("tracksInventory"), QStringLiteral("totalInventory"),
                          QStringLiteral("totalVariants"), QStringLiteral("hasOnlyDefaultVariant"),
                          QStringLiteral("hasOutOfStockVariants"), QStringLiteral("isGiftCard"),
                          QStringLiteral("handle"), QStringLiteral("tags")});
             AddSeo(F);
             F->AddField({QStringLiteral("createdAt"), QStringLiteral("updatedAt"),
                          QStringLiteral("publishedAt")});
         }});
}

// ---- collections ----

bool TFilterCriteriaCollections::CanUseCache() const
{
    return qel::IsBlankFilterText(FSearchTerms) && qel::IsBlankFilterText(FType);
}

QString TFilterCriteriaCollections::GetSearchQuery() const
{
    QString result = SearchTermsPart(FSearchTerms);
    // Trimmed and lowered so that "Automated" matches too; the store's own words for the two types
    // are smart and custom. Another type adds no condition.
    const QString type = FType.trimmed().toLower();
    if (type == QLatin1String("automated"))
        result += QStringLiteral("collection_type:\"smart\" ");
    else if (type == QLatin1String("manual"))
        result += QStringLiteral("collection_type:\"custom\" ");
    return result;
}

QString TFilterCriteriaCollections::DoBuildQuery() const
{
    return BuildListQuery(
        *this,
        {QStringLiteral("collections"), QStringLiteral("getNodeByIDs"),
         QStringLiteral("CollectionData"), QStringLiteral("Collection"), [](TGraphQLObject *F) {
             F->AddField({QStringLiteral("id"), QStringLiteral("handle"), QStringLiteral("title"),
                          QStringLiteral("description"), QStringLiteral("descriptionHtml")});
             AddSeo(F);
             // EnterField steps into the new object, so this chain ends inside rules while F still
             // stands at the collection. The fields added after it therefore belong to the
             // collection again.
             F->EnterField(QStringLiteral("ruleSet"))
                 ->AddField(QStringLiteral("appliedDisjunctively"))
                 ->EnterField(QStringLiteral("rules"))
                 ->AddField({QStringLiteral("column"), QStringLiteral("relation"),
                             QStringLiteral("condition")});
             F->AddField({QStringLiteral("productsCount"), QStringLiteral("sortOrder"),
                          QStringLiteral("updatedAt")});
         }});
}

// ---- locations ----

bool TFilterCriteriaLocations::CanUseCache() const
{
    return !FIncludeInactive && FSearchTerms.isEmpty() && !FIncludeLegacy;
}

QString TFilterCriteriaLocations::GetSearchQuery() const
{
    return SearchTermsPart(FSearchTerms);
}

QString TFilterCriteriaLocations::DoBuildQuery() const
{
    return BuildListQuery(
        *this,
        {QStringLiteral("locations"), QStringLiteral("locations"), QStringLiteral("LocationData"),
         QStringLiteral("Location"),
         [](TGraphQLObject *F) {
             F->AddField({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("isActive"),
                          QStringLiteral("fulfillsOnlineOrders"), QStringLiteral("activatable"),
                          QStringLiteral("addressVerified"), QStringLiteral("deactivatable"),
                          QStringLiteral("deactivatedAt"), QStringLiteral("deletable"),
                          QStringLiteral("hasActiveInventory"),
                          QStringLiteral("hasUnfulfilledOrders"),
                          QStringLiteral("legacyResourceId"), QStringLiteral("shipsInventory")});
             F->EnterField(QStringLiteral("address"))
                 ->AddField({QStringLiteral("address1"), QStringLiteral("address2"),
                             QStringLiteral("city"), QStringLiteral("country"),
                             QStringLiteral("countryCode"), QStringLiteral("formatted"),
                             QStringLiteral("latitude"), QStringLiteral("longitude"),
                             QStringLiteral("phone"), QStringLiteral("province"),
                             QStringLiteral("provinceCode"), QStringLiteral("zip")});
         }},
        [this](TGraphQLObject *AList) {
            // Called while BuildListQuery builds a page, so capturing this is enough. A flag that
            // is off adds no argument, and the store's default then applies.
            if (FIncludeInactive)
                AList->AddArgument(QStringLiteral("includeInactive"), true);
            if (FIncludeLegacy)
                AList->AddArgument(QStringLiteral("includeLegacy"), true);
        });
}
