/*
 * Runs a GraphQL document typed by the user and prints the reply as text. ExecQuery() takes the
 * query and variables from the two left editors, sends them, and writes the raw content, any error
 * message and the formatted data to the results editor. Summaries() then checks the data for the
 * top-level keys it knows and lets one helper per key append its lines to a shared list.
 * BuildQuery() is separate: it prints a sample query made with the query builder and sends
 * nothing.
 */
#include "Child.GraphQL.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Platform.h"
#include "Qel.GraphQL.h"
#include "Qel.Rest.JSON.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"
#include "Shopify.MerchantRead.h"

namespace {

// The variable $ids is filled from the "ids" key of KDefaultVariables, so the two names must
// change together. The fields sit in a fragment on Product, so a node of another type comes back
// without them.
const QString KDefaultQuery = QStringLiteral("query getProductByIDs($ids: [ID!]!) {\n"
                                             "  nodes(ids: $ids) {\n"
                                             "    ... on Product {\n"
                                             "      id,\n"
                                             "      title,\n"
                                             "      description,\n"
                                             "      featuredImage {\n"
                                             "        altText,\n"
                                             "        transformedSrc\n"
                                             "      }\n"
                                             "    }\n"
                                             "  }\n"
                                             "}");

const QString KDefaultVariables = QStringLiteral("{\n"
                                                 "  \"ids\": [\n"
                                                 "    \"gid://shopify/Product/7100000000001\",\n"
                                                 "    \"gid://shopify/Product/7100000000002\",\n"
                                                 "    \"gid://shopify/Product/7100000000003\"\n"
                                                 "  ]\n"
                                                 "}");

QString Divider()
{
    return QString(45, QLatin1Char('-'));
}

// The name serves as both caption and object name. The header must already have a layout, and as
// the button's parent it also deletes it.
QPushButton *AddHeaderButton(QWidget *AHeader, const QString &AName)
{
    auto *button = new QPushButton(AName, AHeader);
    button->setObjectName(AName);
    AHeader->layout()->addWidget(button);
    return button;
}

// Reads the reply through TShopifyShop instead of picking keys from the JSON, so the lines show
// what the application's own class loaded.
void ShopSummary(const qel::TJson &AShop, QStringList &ALines)
{
    TShopifyShop shop;
    shop.LoadFromJson(AShop);
    ALines << QString() << Divider();
    ALines << QStringLiteral("ID: ") + shop.ID() << QStringLiteral("Name: ") + shop.Name()
           << QStringLiteral("Email: ") + shop.Email()
           << QStringLiteral("Description: ") + shop.Description();
}

void CollectionsSummary(const qel::TJson &ACollections, QStringList &ALines)
{
    TShopifyCollections collections;
    collections.LoadFromJson(ACollections);
    ALines << QString() << Divider();
    ALines << QStringLiteral("Edges.Count: ") + QString::number(collections.Count());
    for (const auto &edge : collections.Edges()) {
        // Edges are held by pointer, and a null one is passed over because the lines below
        // dereference it.
        if (!edge)
            continue;
        const TShopifyCollection &node = edge->Node();
        ALines << QString() << QStringLiteral("Collection ") + node.ID()
               << QStringLiteral("Edge Cursor: ") + edge->Cursor()
               << QStringLiteral("ID: ") + node.ID() << QStringLiteral("Handle: ") + node.Handle()
               << QStringLiteral("Title: ") + node.Title();
    }
}

// Writes one block per product, with its collections and tags nested below it. The JSON at the end
// is made from the loaded objects, so it can differ from the raw reply that ExecQuery() prints.
void ProductsSummary(const qel::TJson &AProducts, QStringList &ALines)
{
    TShopifyProducts products;
    products.LoadFromJson(AProducts);
    ALines << QString() << Divider();
    ALines << QStringLiteral("Product Edges.Count: ") + QString::number(products.Count());
    for (const auto &edge : products.Edges()) {
        if (!edge)
            continue;
        const TShopifyProduct &product = edge->Node();
        ALines << QString() << QStringLiteral("Product Edge Cursor: ") + edge->Cursor()
               << QStringLiteral("Product ID: ") + product.ID()
               << QStringLiteral("Product Handle: ") + product.Handle()
               << QStringLiteral("Product Title: ") + product.Title();
        for (const auto &collection : product.Collections().Edges()) {
            if (!collection)
                continue;
            ALines << QString()
                   << QStringLiteral("Product Collection Cursor: ") + collection->Cursor()
                   << QStringLiteral("Product Collection ID: ") + collection->Node().ID()
                   << QStringLiteral("Product Collection Handle: ") + collection->Node().Handle()
                   << QStringLiteral("Product Collection Title: ") + collection->Node().Title();
        }
        ALines << QString()
               << QStringLiteral("Product Tags Count: ") + QString::number(product.Tags().Count());
        for (const QString &tag : product.Tags())
            ALines << QStringLiteral("Product Tag : ") + tag;
    }
    ALines << QString() << QStringLiteral("Products AsJSON")
           << qel::JsonToString(products.ToJson());
}

// Takes the whole data object, unlike the other helpers: the value of "nodes" is an array, which
// ObjectAt() would turn into an empty object. Each node is read as a product, whatever type was
// asked for.
void NodesSummary(const qel::TJson &AData, QStringList &ALines)
{
    TShopifyProductNodes nodes;
    nodes.LoadFromJson(AData);
    ALines << QString() << Divider();
    ALines << QStringLiteral("Nodes.Count: ") + QString::number(nodes.Count());
    for (const auto &node : nodes.Nodes()) {
        // The reply holds null in the place of an ID that was not found.
        if (!node)
            continue;
        ALines << QString() << QStringLiteral("Product ID: ") + node->ID()
               << QStringLiteral("Product Handle: ") + node->Handle()
               << QStringLiteral("Product Title: ") + node->Title();
    }
    ALines << QString() << QStringLiteral("Nodes AsJSON") << QString()
           << qel::JsonToString(nodes.ToJson());
}

// True also for a key whose value is null, which is why the value is then read through ObjectAt().
bool Holds(const qel::TJson &AData, const char *AKey)
{
    return AData.is_object() && AData.contains(AKey);
}

// A summary reads an object; a null (nothing found) reads as an empty one.
qel::TJson ObjectAt(const qel::TJson &AData, const char *AKey)
{
    // The key must exist, so call Holds() first. The result is a copy and does not depend on AData
    // staying alive.
    const qel::TJson &value = AData.at(AKey);
    return value.is_object() ? value : qel::TJson::object();
}

} // namespace

// Puts the buttons in the header, builds two nested splitters for the three editors, and then
// places the outer splitter in the client layout.
TChildGraphQL::TChildGraphQL(QWidget *AOwner) : TChildView(AOwner)
{
    setObjectName(QStringLiteral("ChildGraphQL"));
    QWidget *header = LayoutHeader();
    // Created without a parent; adding it to the header's layout below gives it one, after the two
    // buttons.
    FFormatQuery = new QCheckBox(QStringLiteral("cbFormatQuery"));
    FFormatQuery->setObjectName(QStringLiteral("cbFormatQuery"));
    QPushButton *exec = AddHeaderButton(header, QStringLiteral("btnExecQuery"));
    qel::SetStyleLookup(exec, QStringLiteral("button.active.style"));
    QPushButton *build = AddHeaderButton(header, QStringLiteral("btnBuildQuery"));
    header->layout()->addWidget(FFormatQuery);
    connect(exec, &QPushButton::clicked, this, [this] { ExecQuery(); });
    connect(build, &QPushButton::clicked, this, [this] { BuildQuery(); });

    // A widget created with a QSplitter as its parent becomes its next pane, so the order of
    // creation sets the layout: query above variables on the left, results on the right. Creating
    // the editors in another order would swap the panes and give the sizes below to the wrong
    // ones.
    auto *content = new QSplitter(Qt::Horizontal, LayoutClient());
    content->setObjectName(QStringLiteral("Splitter2"));
    content->setChildrenCollapsible(false);
    auto *left = new QSplitter(Qt::Vertical, content);
    left->setObjectName(QStringLiteral("Splitter1"));
    left->setChildrenCollapsible(false);
    left->setMinimumWidth(150);
    FQuery = new QPlainTextEdit(KDefaultQuery, left);
    FQuery->setObjectName(QStringLiteral("mQuery"));
    FQuery->setMinimumHeight(20);
    FVariables = new QPlainTextEdit(KDefaultVariables, left);
    FVariables->setObjectName(QStringLiteral("mVariables"));
    FVariables->setMinimumHeight(20);
    left->setSizes({300, 115});
    // The variables keep their height when the window grows: the query takes the rest.
    left->setStretchFactor(0, 1);
    left->setStretchFactor(1, 0);
    FResults = new QPlainTextEdit(content);
    FResults->setObjectName(QStringLiteral("mResults"));
    FResults->setMinimumWidth(150);
    // QSplitter shares the real width in proportion to these numbers: of 900 pixels, about 300 go
    // to the left side and 600 to the results. The stretch factor then gives the extra width to
    // the results when the window grows.
    content->setSizes({300, 600});
    content->setStretchFactor(1, 1);
    for (QPlainTextEdit *memo : {FQuery, FVariables, FResults}) {
        QFont font(QStringLiteral("monospace"));
        // The hint makes Qt choose another fixed-width font on a system without a family called
        // "monospace".
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(13);
        memo->setFont(font);
    }

    // The content takes the place the list views give their grid.
    auto *client = static_cast<QVBoxLayout *>(LayoutClient()->layout());
    // Looks for the vertically expanding spacer and puts the splitter at the same index. The
    // client layout must contain such a spacer, since this is the only place where the splitter is
    // inserted.
    for (int i = 0; i < client->count(); ++i) {
        QLayoutItem *item = client->itemAt(i);
        // The & binds tighter than &&, so this asks for a spacer that can expand vertically; a
        // fixed gap does not match.
        if (item->spacerItem() && item->expandingDirections() & Qt::Vertical) {
            // takeAt() hands the item over to the caller, so it has to be deleted here. The loop
            // then stops, as the layout has changed under it.
            delete client->takeAt(i);
            client->insertWidget(i, content, 1);
            break;
        }
    }
}

QString TChildGraphQL::GetViewTitle()
{
    return QCoreApplication::translate("TChildGraphQL", "Custom GraphQL");
}

// EnterField() moves down to the new field, while AddField() stays on the current one, so each
// chain reads as a path. Keeping the collections pointer lets the second chain start there again,
// which makes "pageInfo" and "edges" siblings; "ruleSet" ends up inside "node".
void TChildGraphQL::BuildQuery()
{
    auto root = TGraphQLObject::Query(QString());
    TGraphQLObject *collections =
        root->EnterField(QStringLiteral("collections"))->AddArgument(QStringLiteral("first"), 5);
    collections->EnterField(QStringLiteral("pageInfo"))->AddField(QStringLiteral("hasNextPage"));
    collections->EnterField(QStringLiteral("edges"))
        ->AddField(QStringLiteral("cursor"))
        ->EnterField(QStringLiteral("node"))
        ->AddField({QStringLiteral("id"), QStringLiteral("handle"), QStringLiteral("title"),
                    QStringLiteral("productsCount")})
        ->EnterField(QStringLiteral("ruleSet"))
        ->AddField(QStringLiteral("appliedDisjunctively"));
    QString text = FFormatQuery->isChecked() ? root->ToPrettyString() : root->ToString();
    // Appends, so earlier output stays above and the formatted and plain forms can be compared.
    FResults->appendPlainText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

// The editors are read once, before the request, so a repeated send uses the same text. A failed
// request adds its status text below the present results, while a successful one replaces them.
void TChildGraphQL::ExecQuery()
{
    std::shared_ptr<IShopifyConnection> connection;
    PlatformServiceSupports<IShopifyConnection>(connection);
    auto client = std::make_unique<TGraphQLClient>(connection);
    client->Request().SetRequestBody(FQuery->toPlainText());
    client->Request().SetRequestVariables(FVariables->toPlainText());
    // Waits for its points as the merchant's other reads do, the fill pausing meanwhile; only
    // a throttled reply is sent again, every other one is shown as it came.
    QString error;
    qel::ReadForMerchant(
        QStringLiteral("console"),
        [&client](QString &, qel::TStoreOutcome &AOutcome) {
            // The callback can run more than once, so each attempt starts from an empty response
            // and keeps nothing of a throttled one.
            client->Response().Clear();
            client->Execute();
            AOutcome = qel::OutcomeOf(client->Response());
            return AOutcome.Failure != qel::TStoreFailure::Throttled;
        },
        error);
    TGraphQLResponse &response = client->Response();
    if (!response.IsSuccessful()) {
        FResults->appendPlainText(response.StatusText());
        return;
    }
    QStringList lines{response.Content()};
    // Errors do not end the output: a GraphQL reply can carry errors and partial data together,
    // and both are shown.
    if (response.HasErrors())
        lines << QStringLiteral("Response Error Message: ") + response.ErrorMessage();
    // Both tests come before the pointer is dereferenced; a reply without data shows only its raw
    // content and any error.
    if (response.HasData() && response.DataJson()) {
        lines << QStringLiteral("Response DataJson:")
              << FormatJsonText(qel::JsonToString(*response.DataJson()));
        lines << Summaries(*response.DataJson());
    }
    FResults->setPlainText(lines.join(QLatin1Char('\n')));
}

// The blocks follow the order of these tests, not that of the reply. Data with "shop" and "orders"
// gives the shop block alone, and data with none of the four keys gives an empty list.
QStringList TChildGraphQL::Summaries(const qel::TJson &AData)
{
    QStringList lines;
    if (Holds(AData, "shop"))
        ShopSummary(ObjectAt(AData, "shop"), lines);
    if (Holds(AData, "collections"))
        CollectionsSummary(ObjectAt(AData, "collections"), lines);
    if (Holds(AData, "products"))
        ProductsSummary(ObjectAt(AData, "products"), lines);
    if (Holds(AData, "nodes"))
        NodesSummary(AData, lines);
    return lines;
}
