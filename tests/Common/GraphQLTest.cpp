/*
 * Checks the text that a GraphQL builder writes, both against exact strings and by giving it to a
 * real GraphQL parser. Each table row builds a tree and states its compact text, at times its
 * pretty text, and what the parser should find in it. One parameterised test compares the texts,
 * the other starts a node process for each text and compares the parsed content. Enter methods
 * move to a child and return it, Exit methods return the parent, and Add methods stay on the node,
 * which is what the chained calls rest on.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "ChildProcess.h"
#include "Qel.GraphQL.h"

namespace {
// Pretty text breaks its lines with CR LF, and so does the compact text between an operation and a
// fragment definition.
const QString CRLF = QStringLiteral("\r\n");

// Parses a document with the reference GraphQL parser (tools/graphql-check) and returns what it
// holds; a missing node or package fails the test.
QJsonObject ParseWithGraphQLJs(const QString &ADocument)
{
    // QEL_SOURCE_DIR has to be a string literal, as it is joined to the script's path at compile
    // time. The document is passed as UTF-8 bytes, apart from the arguments.
    const qel::test::TChildResult node = qel::test::RunChild(
        QStringLiteral("node"), {QStringLiteral(QEL_SOURCE_DIR "/tools/graphql-check/parse.js")},
        ADocument.toUtf8());
    // Error tells that the child itself could not be run; a refused document shows in the exit
    // code or in an "error" key instead.
    if (!node.Error.isEmpty()) {
        ADD_FAILURE() << "node: " << node.Error.toStdString();
        return {};
    }
    const QJsonObject result = QJsonDocument::fromJson(node.Output).object();
    // ADD_FAILURE does not leave the function, so the result is still returned and the caller's
    // comparisons add to the report.
    if (node.ExitCode != 0 || result.contains(QStringLiteral("error")))
        ADD_FAILURE() << "graphql-js refused the document: " << node.Output.toStdString()
                      << node.Errors.toStdString() << "\n"
                      << ADocument.toStdString();
    return result;
}

// Reads the expected JSON of a table row. A slip in that JSON would give an empty object, and with
// nothing to compare the test would pass, so a parse error is reported here.
QJsonObject JsonObject(const char *AJson)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(AJson), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << AJson;
    return doc.object();
}

using TBuild = std::function<std::unique_ptr<TGraphQLObject>()>;

// One document of the table. Build makes a new tree on each call, since the caller takes ownership
// of it. In the keys of Parsed a slash leads to a selection, a dot to an argument, $ to a variable
// and @ to a directive. Sections left out of Parsed are not compared.
struct TDocCase
{
    const char *Name;
    TBuild Build;
    QString Compact;
    QString Pretty;     // empty: not checked
    const char *Parsed; // JSON object of expected "args", "variables", "directives", "fields"
};

void PrintTo(const TDocCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

std::unique_ptr<TGraphQLObject> Root(const QString &AName)
{
    return TGraphQLObject::Query(AName);
}

// Pretty text indents by two spaces a level and has no line break after the last brace. The
// lambdas chain on plain pointers to inner nodes but return the root, which owns them.
const TDocCase KDocCases[] = {
    {"FirstTenIds",
     [] {
         auto q = Root(QStringLiteral("Q"));
         // EnterField returns the child, so the argument and id go to products and not to the
         // root.
         q->EnterField(QStringLiteral("products"))
             ->AddArgument(QStringLiteral("first"), 10)
             ->AddField(QStringLiteral("id"));
         return q;
     },
     QStringLiteral("query Q { products(first: 10) { id } }"),
     QStringLiteral("query Q {") + CRLF + QStringLiteral("  products(first: 10) {") + CRLF +
         QStringLiteral("    id") + CRLF + QStringLiteral("  }") + CRLF + QStringLiteral("}"),
     R"({"args": {"query Q/products.first": 10},
         "fields": ["query Q", "query Q/products", "query Q/products/id"]})"},
    {"EmptyNameStartsAtBrace",
     [] {
         // An empty name gives the short form, which has no keyword and starts at the brace.
         auto q = Root(QString());
         q->EnterField(QStringLiteral("shop"))->AddField(QStringLiteral("name"));
         return q;
     },
     QStringLiteral("{ shop { name } }"),
     QStringLiteral("{") + CRLF + QStringLiteral("  shop {") + CRLF + QStringLiteral("    name") +
         CRLF + QStringLiteral("  }") + CRLF + QStringLiteral("}"),
     R"({"fields": ["query", "query/shop", "query/shop/name"]})"},
    {"VariableWithDefault",
     [] {
         auto q = Root(QStringLiteral("Q"));
         // The default is passed as text and written without quotes, so "10" is parsed as the
         // number 10. TGQLParam marks a reference to a variable and is written as $first, where a
         // plain string would become a quoted value.
         q->AddVariable(QStringLiteral("first"), QStringLiteral("Int"), QStringLiteral("10"))
             ->EnterField(QStringLiteral("products"))
             ->AddArgument(QStringLiteral("first"), TGQLParam(QStringLiteral("first")))
             ->AddField(QStringLiteral("id"));
         return q;
     },
     QStringLiteral("query Q($first: Int = 10) { products(first: $first) { id } }"), QString(),
     R"({"args": {"query Q/products.first": {"var": "first"}},
         "variables": {"query Q$first": {"type": "Int", "default": 10}}})"},
    {"BlankDefaultWritesNoEquals",
     [] {
         auto q = Root(QStringLiteral("Q"));
         // A default of nothing but blanks counts as none, so neither the equals sign nor the
         // blanks are written. AddVariable stays on the root, so both variables land in its head,
         // in the order of the calls.
         q->AddVariable(QStringLiteral("after"), QStringLiteral("String"), QStringLiteral("  "))
             ->AddVariable(QStringLiteral("query"), QStringLiteral("String!"))
             ->EnterField(QStringLiteral("products"))
             ->AddArgument(QStringLiteral("after"), TGQLParam(QStringLiteral("after")))
             ->AddArgument(QStringLiteral("query"), TGQLParam(QStringLiteral("query")))
             ->AddField(QStringLiteral("id"));
         return q;
     },
     QStringLiteral("query Q($after: String, $query: String!) { products(after: $after, query: "
                    "$query) { id } }"),
     QString(),
     R"({"variables": {"query Q$after": {"type": "String"}, "query Q$query": {"type": "String!"}}})"},
    {"DirectiveAfterArguments",
     [] {
         auto q = Root(QStringLiteral("Q"));
         // The directive goes to variants, the node entered last, and is written after that node's
         // arguments. Its second parameter is the variable's name without the $, which gives
         // @include(if: $withVariants).
         q->AddVariable(QStringLiteral("withVariants"), QStringLiteral("Boolean!"))
             ->EnterField(QStringLiteral("products"))
             ->AddArgument(QStringLiteral("first"), 5)
             ->AddField(QStringLiteral("id"))
             ->EnterField(QStringLiteral("variants"))
             ->AddArgument(QStringLiteral("first"), 3)
             ->AddDirective(QStringLiteral("include"), QStringLiteral("withVariants"))
             ->AddField(QStringLiteral("sku"));
         return q;
     },
     QStringLiteral("query Q($withVariants: Boolean!) { products(first: 5) { id variants(first: "
                    "3) @include(if: $withVariants) { sku } } }"),
     QString(),
     R"({"directives": {"query Q/products/variants@include": true,
                        "query Q/products/variants@include.if": {"var": "withVariants"}}})"},
    {"FragmentDefinitionAfterRoot",
     [] {
         auto q = Root(QStringLiteral("Q"));
         // The spread is a leaf inside products, while the definition is entered from the root and
         // written after the whole operation. One CR LF parts the two in compact text, two in
         // pretty text.
         q->EnterField(QStringLiteral("products"))->AddFragment(QStringLiteral("F"));
         q->EnterFragmentDefinition(QStringLiteral("F"), QStringLiteral("Product"))
             ->AddField(QStringLiteral("title"));
         return q;
     },
     QStringLiteral("query Q { products { ...F } }") + CRLF +
         QStringLiteral("fragment F on Product { title }"),
     QStringLiteral("query Q {") + CRLF + QStringLiteral("  products {") + CRLF +
         QStringLiteral("    ...F") + CRLF + QStringLiteral("  }") + CRLF + QStringLiteral("}") +
         CRLF + CRLF + QStringLiteral("fragment F on Product {") + CRLF +
         QStringLiteral("  title") + CRLF + QStringLiteral("}"),
     R"({"fields": ["query Q", "query Q/products", "query Q/products/...F",
                    "fragment F on Product", "fragment F on Product/title"]})"},
    {"ChildWithoutFields",
     [] {
         auto q = Root(QStringLiteral("Q"));
         // A child that was entered but got no fields is written without braces and keeps a
         // trailing space. Compact text adds its own space between selections, hence the two
         // spaces after shop; GraphQL ignores the extra one.
         q->EnterField(QStringLiteral("shop"))->ExitField()->AddField(QStringLiteral("id"));
         return q;
     },
     QStringLiteral("query Q { shop  id }"),
     QStringLiteral("query Q {") + CRLF + QStringLiteral("  shop ") + CRLF +
         QStringLiteral("  id") + CRLF + QStringLiteral("}"),
     R"({"fields": ["query Q", "query Q/shop", "query Q/id"]})"},
    {"StringsEscapedByTheGrammar",
     [] {
         auto q = Root(QStringLiteral("Q"));
         // The value holds quotes, a backslash, a line feed, a tab, a carriage return and the
         // control character 1. That last one has no short escape in GraphQL and is written as a
         // four-digit Unicode escape. Strings in a list are escaped the same way as a single one.
         q->EnterField(QStringLiteral("products"))
             ->AddArgument(QStringLiteral("query"),
                           QStringLiteral("title:\"a\\b\" OR\nsku:\tx\r\x01"))
             ->AddArgument(QStringLiteral("tags"),
                           QStringList{QStringLiteral("say \"hi\""), QStringLiteral("c:\\d"),
                                       QStringLiteral("two\nlines")})
             ->AddField(QStringLiteral("id"));
         return q;
     },
     QStringLiteral("query Q { products(query: \"title:\\\"a\\\\b\\\" OR\\nsku:\\tx\\r\\u0001\", "
                    "tags: [\"say \\\"hi\\\"\", \"c:\\\\d\", \"two\\nlines\"]) { id } }"),
     QString(),
     R"({"args": {"query Q/products.query": "title:\"a\\b\" OR\nsku:\tx\r\u0001",
                  "query Q/products.tags": ["say \"hi\"", "c:\\d", "two\nlines"]}})"},
    {"EnterFieldTwiceExtendsOneSelection",
     [] {
         auto q = Root(QStringLiteral("Q"));
         // The second EnterField finds the shop made by the first, so name and email gather under
         // one selection instead of two.
         q->EnterField(QStringLiteral("shop"))->AddField(QStringLiteral("name"));
         q->EnterField(QStringLiteral("shop"))->AddField(QStringLiteral("email"));
         return q;
     },
     QStringLiteral("query Q { shop { name email } }"), QString(),
     R"({"fields": ["query Q", "query Q/shop", "query Q/shop/name", "query Q/shop/email"]})"},
    {"MutationWithRawInputAndScalars",
     [] {
         auto m = TGraphQLObject::Mutation(QStringLiteral("M"));
         std::unique_ptr<TGraphQLObject> root = std::move(m);
         // AddArgumentVar writes its text as it stands, without quotes or escapes. That is how an
         // object with the enum value ACTIVE can be passed, and it means the text must already be
         // valid GraphQL. Booleans and numbers given to AddArgument are written bare as well.
         root->EnterField(QStringLiteral("productUpdate"))
             ->AddArgumentVar(QStringLiteral("input"),
                              QStringLiteral("{id: \"gid://shopify/Product/1\", status: ACTIVE}"))
             ->AddArgument(QStringLiteral("notify"), false)
             ->AddArgument(QStringLiteral("count"), -3)
             ->EnterField(QStringLiteral("userErrors"))
             ->AddField(QStringList{QStringLiteral("field"), QStringLiteral("message")});
         return root;
     },
     QStringLiteral("mutation M { productUpdate(input: {id: \"gid://shopify/Product/1\", status: "
                    "ACTIVE}, notify: false, count: -3) { userErrors { field message } } }"),
     QString(),
     R"({"args": {"mutation M/productUpdate.input": {"id": "gid://shopify/Product/1",
                                                     "status": {"enum": "ACTIVE"}},
                  "mutation M/productUpdate.notify": false,
                  "mutation M/productUpdate.count": -3}})"},
    {"AliasInlineFragmentAndProc",
     [] {
         auto q = Root(QStringLiteral("Q"));
         // With two names the alias comes first and the field second, giving "first: product". Add
         // runs the procedure on the current node, here the inline fragment, and then carries on
         // with that node. ExitFragment goes back to product, so id ends up beside the fragment
         // and not in it.
         q->EnterField(QStringLiteral("first"), QStringLiteral("product"))
             ->AddArgument(QStringLiteral("id"), QStringLiteral("gid://shopify/Product/1"))
             ->EnterInlineFragment(QStringLiteral("Product"))
             ->Add([](TGraphQLObject *AObject) { AObject->AddField(QStringLiteral("handle")); })
             ->ExitFragment()
             ->AddField(QStringLiteral("id"));
         return q;
     },
     QStringLiteral("query Q { first: product(id: \"gid://shopify/Product/1\") { ... on Product "
                    "{ handle } id } }"),
     QString(),
     R"({"args": {"query Q/first:product.id": "gid://shopify/Product/1"},
         "fields": ["query Q", "query Q/first:product", "query Q/first:product/... on Product",
                    "query Q/first:product/... on Product/handle", "query Q/first:product/id"]})"},
};

class GraphQLDocument : public ::testing::TestWithParam<TDocCase>
{
};

// Each text comes from a tree of its own, so the first rendering cannot influence the second.
TEST_P(GraphQLDocument, RendersCompactAndPretty)
{
    const TDocCase &c = GetParam();
    EXPECT_EQ(c.Build()->ToString(), c.Compact);
    if (!c.Pretty.isEmpty()) {
        EXPECT_EQ(c.Build()->ToPrettyString(), c.Pretty);
    }
}

// Compact and pretty text have to parse to the same content. "fields" is compared as a whole
// array, so an extra, missing or misplaced selection fails. The other sections are compared key by
// key, so the parser may report entries that the row does not list.
TEST_P(GraphQLDocument, ParsesWithTheReferenceParserIntoTheSameValues)
{
    const TDocCase &c = GetParam();
    const QJsonObject expected = JsonObject(c.Parsed);
    for (const QString &text : {c.Build()->ToString(), c.Build()->ToPrettyString()}) {
        const QJsonObject parsed = ParseWithGraphQLJs(text);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (it.key() == QStringLiteral("fields")) {
                EXPECT_EQ(parsed.value(it.key()), it.value()) << text.toStdString();
                continue;
            }
            const QJsonObject want = it.value().toObject();
            const QJsonObject got = parsed.value(it.key()).toObject();
            for (auto w = want.begin(); w != want.end(); ++w) {
                // A key the parser did not report gives an undefined value, which differs from the
                // wanted one, so a missing argument or variable fails here too.
                EXPECT_EQ(got.value(w.key()), w.value())
                    << it.key().toStdString() << " " << w.key().toStdString() << "\n"
                    << text.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, GraphQLDocument, ::testing::ValuesIn(KDocCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace

// A node has room for one directive: the second call replaces include by skip, and an empty name
// takes the directive away. With an empty variable name the directive is written without its (if:
// ...) part.
TEST(GraphQLBuilder, DirectiveReplacedAndEmptyNameWritesNothing)
{
    TGraphQLObject node(QStringLiteral("products"));
    node.AddDirective(QStringLiteral("include"), QStringLiteral("a"))
        ->AddDirective(QStringLiteral("skip"), QStringLiteral("b"));
    EXPECT_EQ(node.ToString(), QStringLiteral("products @skip(if: $b) "));
    node.AddDirective(QString(), QStringLiteral("c"));
    EXPECT_EQ(node.ToString(), QStringLiteral("products "));
    node.AddDirective(QStringLiteral("live"), QString());
    EXPECT_EQ(node.ToString(), QStringLiteral("products @live "));
}

// The pointers returned here belong to the tree and live as long as root does, so the caller must
// not delete them.
TEST(GraphQLBuilder, NavigationReturnsTheNodesOfTheTree)
{
    auto root = TGraphQLObject::Query(QStringLiteral("Q"));
    // The root has no parent, so one ExitField too many in a chain ends in a null pointer.
    EXPECT_EQ(root->ExitField(), nullptr);
    TGraphQLObject *products = root->EnterField(QStringLiteral("products"));
    EXPECT_EQ(root->EnterField(QStringLiteral("products")), products);
    EXPECT_EQ(products->ExitField(), root.get());
    // A null node is ignored and the current node is returned, so a chain can go on.
    EXPECT_EQ(root->EnterField(std::unique_ptr<TGraphQLObject>()), root.get());
    // A node of a name already selected is not attached; the existing child is returned.
    EXPECT_EQ(root->EnterField(std::make_unique<TGraphQLObject>(QStringLiteral("products"))),
              products);
    TGraphQLObject *definition =
        root->EnterFragmentDefinition(QStringLiteral("F"), QStringLiteral("Product"));
    EXPECT_EQ(definition->ExitFragmentDefinition(), root.get());
    EXPECT_TRUE(root->HasFields());
    EXPECT_FALSE(root->HasArgs());
    // A leaf of the same text is not a selection to enter.
    products->AddField(QStringLiteral("id"));
    TGraphQLObject *id = products->EnterField(QStringLiteral("id"));
    EXPECT_NE(id, products);
    EXPECT_EQ(id->ExitField(), products);
}

// AddInlineFragment writes a leaf and stays on the node, unlike EnterInlineFragment, which moves
// into the fragment. So ...F follows beside the first spread and not inside it.
TEST(GraphQLBuilder, FragmentSpreadsAreLeaves)
{
    TGraphQLObject node(QStringLiteral("node"));
    node.AddInlineFragment(QStringLiteral("Product"))->AddFragment(QStringLiteral("F"));
    EXPECT_EQ(node.ToString(), QStringLiteral("node { ... on Product ...F }"));
}

// Only an empty name gives the short form. A name of one blank is written as it is, without the
// keyword, and the space that follows a head makes it two.
TEST(GraphQLBuilder, QueryHeadKeepsABlankNameAsItIs)
{
    EXPECT_EQ(TGraphQLObject::Query(QStringLiteral("Q"))->ToString(), QStringLiteral("query Q "));
    EXPECT_EQ(TGraphQLObject::Query(QStringLiteral(" "))->ToString(), QStringLiteral("  "));
    EXPECT_EQ(TGraphQLObject::Mutation(QStringLiteral("M"))->ToString(),
              QStringLiteral("mutation M "));
}
