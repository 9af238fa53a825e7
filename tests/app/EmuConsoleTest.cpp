/*
 * Drives the GraphQL console view through its own widgets against the emulated store. Run types a
 * query, clicks the button and returns the result text, which the tests compare line by line with
 * the JSON reply contained in it. What was really sent is read back from the emulator's request
 * log. The view is created after the store fixture is up and destroyed before it goes down.
 */
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "../storedata/StoreCoreFixture.h"
#include "Child.GraphQL.h"
#include "Console.Classes.h"

namespace {

// The line that separates the raw reply from the summary in the results; the tests locate the
// summary by it.
const QString KDivider = QString(45, QLatin1Char('-'));

// The console on the emulator's store, created by class name like the main window does.
class EmuConsole : public qel::test::EmuStoreCoreTest
{
protected:
    void SetUp() override
    {
        EmuStoreCoreTest::SetUp();
        // Registration has to come first, because the view is looked up by its class name on the
        // next line.
        RegisterConsoleClasses();
        FView.reset(qobject_cast<TChildGraphQL *>(
            TChildView::GetChildViewClass(QStringLiteral("TChildGraphQL")).Create()));
        // A null here means that the class made something other than a TChildGraphQL. A fatal
        // failure in SetUp keeps the test body from running on a null view.
        ASSERT_NE(FView, nullptr);
    }
    void TearDown() override
    {
        // The view goes first, while the store it works on still exists.
        FView.reset();
        EmuStoreCoreTest::TearDown();
    }

    // Returns the complete result text, which may still include that of earlier runs. The text is
    // read right after the click, so the request has to be finished by the time the click returns.
    // Without a second argument the variables field is emptied, so nothing carries over from the
    // previous run.
    QString Run(const QString &AQuery, const QString &AVariables = QString())
    {
        FView->Query()->setPlainText(AQuery);
        FView->Variables()->setPlainText(AVariables);
        QTest::mouseClick(FView->findChild<QPushButton *>(QStringLiteral("btnExecQuery")),
                          Qt::LeftButton);
        return FView->Results()->toPlainText();
    }
    // Takes the newest logged request whose path matches "/admin/" and parses its body. At least
    // one must have been sent, since last() on an empty array is not allowed.
    static QJsonObject LastRequestBody()
    {
        const QJsonArray requests = Emulator().Requests(QStringLiteral("/admin/"));
        return QJsonDocument::fromJson(requests.last()[QStringLiteral("body")].toString().toUtf8())
            .object();
    }

    std::unique_ptr<TChildGraphQL> FView;
};

TEST_F(EmuConsole, ButtonsAreNamedAfterThemselves)
{
    for (const char *name : {"btnExecQuery", "btnBuildQuery"})
        EXPECT_EQ(FView->findChild<QPushButton *>(QString::fromLatin1(name))->text(),
                  QString::fromLatin1(name));
    EXPECT_EQ(FView->FormatQuery()->text(), QStringLiteral("cbFormatQuery"));
    EXPECT_EQ(FView->LabelTitle()->text(), QStringLiteral("Custom GraphQL"));
}

TEST_F(EmuConsole, AProductsQueryShowsTheRawReplyItsDataAndTheProductsSummary)
{
    const QString text = Run(QStringLiteral(
        "{ products(first: 2) { edges { cursor node { id handle title tags "
        "collections(first: 3) { edges { cursor node { id handle title } } } } } } }"));
    const QJsonObject request = LastRequestBody();
    // With the variables field empty, the key must be left out of the request rather than sent as
    // an empty value.
    EXPECT_FALSE(request.contains(QStringLiteral("variables")));

    const QStringList lines = text.split(QLatin1Char('\n'));
    // The raw reply takes up the first line alone, so it can be parsed without the text below it.
    const QJsonObject reply = QJsonDocument::fromJson(lines.first().toUtf8()).object();
    ASSERT_TRUE(reply.contains(QStringLiteral("extensions"))) << lines.first().toStdString();
    EXPECT_TRUE(reply[QStringLiteral("extensions")][QStringLiteral("cost")].isObject());
    EXPECT_EQ(lines.value(1), QStringLiteral("Response DataJson:"));
    EXPECT_FALSE(text.contains(QLatin1String("Response Error Message")));

    const QJsonArray edges =
        reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
            .toArray();
    ASSERT_EQ(edges.size(), 2);
    // Everything from here on is counted from the divider, because the number of lines above it is
    // not fixed. An index above 2 leaves room for the reply, the "Response DataJson:" heading and
    // the blank line before the divider.
    const qsizetype summary = lines.indexOf(KDivider);
    ASSERT_GT(summary, 2);
    EXPECT_TRUE(lines[summary - 1].isEmpty());
    EXPECT_EQ(lines.value(summary + 1), QStringLiteral("Product Edges.Count: 2"));
    const QJsonObject first = edges[0][QStringLiteral("node")].toObject();
    EXPECT_EQ(
        lines.mid(summary + 2, 5),
        (QStringList{
            QString(),
            QStringLiteral("Product Edge Cursor: ") + edges[0][QStringLiteral("cursor")].toString(),
            QStringLiteral("Product ID: ") + first[QStringLiteral("id")].toString(),
            QStringLiteral("Product Handle: ") + first[QStringLiteral("handle")].toString(),
            QStringLiteral("Product Title: ") + first[QStringLiteral("title")].toString()}));
    const QJsonArray tags = first[QStringLiteral("tags")].toArray();
    // The search starts at the divider, and the heading includes the tag count, so a product with
    // 3 tags must show "Product Tags Count: 3" followed by exactly those tags in order.
    const qsizetype tagCount =
        lines.indexOf(QStringLiteral("Product Tags Count: %1").arg(tags.size()), summary);
    ASSERT_GT(tagCount, summary);
    for (int i = 0; i < tags.size(); ++i)
        EXPECT_EQ(lines.value(tagCount + 1 + i),
                  QStringLiteral("Product Tag : ") + tags[i].toString());
    EXPECT_EQ(lines.count(QStringLiteral("Products AsJSON")), 1);
    // One divider means one summary: the nested collections must not open a second.
    EXPECT_EQ(lines.count(KDivider), 1);
}

TEST_F(EmuConsole, ASyntaxErrorShowsTheBodyAndTheErrorLineWithoutSummaries)
{
    const QString text = Run(QStringLiteral("{ products(first: 2) { edges "));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Just the raw body and the error line; a summary or data heading would make it longer.
    ASSERT_EQ(lines.size(), 2) << text.toStdString();
    const QJsonObject reply = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    const QString message =
        reply[QStringLiteral("errors")][0][QStringLiteral("message")].toString();
    ASSERT_FALSE(message.isEmpty()) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Response Error Message: ") + message);
}

TEST_F(EmuConsole, AFailedStatusAppendsOnlyItsText)
{
    // Fills the results with a normal reply first, so that the failing run has earlier text to
    // preserve.
    const QString before = Run(QStringLiteral("{ shop { id name email description } }"));
    EXPECT_TRUE(before.contains(QLatin1String("\nName: Tillora Demo Store\n")));
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("502"), 1, QStringLiteral("/admin/")));
    // The old text must stay in front, with one new line holding only the status text: no body, no
    // "Response Error Message" and no divider.
    EXPECT_EQ(Run(QStringLiteral("{ shop { id } }")), before + QStringLiteral("\nBad Gateway"));
}

TEST_F(EmuConsole, VariablesAreSentAsTyped)
{
    const QString text = Run(QStringLiteral("query N($ids: [ID!]!) { nodes(ids: $ids) { ... on "
                                            "Product { id handle title } } }"),
                             QStringLiteral("{\"ids\": [\"gid://shopify/Product/1\"]}"));
    // The text typed as JSON must arrive as a JSON object with a real array in it, not as a quoted
    // string.
    EXPECT_EQ(LastRequestBody()[QStringLiteral("variables")].toObject(),
              (QJsonObject{
                  {QStringLiteral("ids"), QJsonArray{QStringLiteral("gid://shopify/Product/1")}}}));
    // One requested ID gives one node, and the summary for nodes is chosen instead of the one for
    // products.
    EXPECT_TRUE(text.contains(QLatin1String("\nNodes.Count: 1\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\nNodes AsJSON\n\n")));
}

TEST_F(EmuConsole, BuildQueryAppendsTheCollectionsDocument)
{
    // Existing text shows whether the button appends or overwrites.
    FView->Results()->setPlainText(QStringLiteral("earlier"));
    QTest::mouseClick(FView->findChild<QPushButton *>(QStringLiteral("btnBuildQuery")),
                      Qt::LeftButton);
    // The box is ticked between the clicks, so the first document is on one line and the second is
    // indented.
    FView->FormatQuery()->setChecked(true);
    QTest::mouseClick(FView->findChild<QPushButton *>(QStringLiteral("btnBuildQuery")),
                      Qt::LeftButton);
    const QString text = FView->Results()->toPlainText();
    // Only the beginning is compared: the earlier text, the whole compact document and the first
    // lines of the formatted one, which are enough to show the line breaks and the two-space
    // indent.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("earlier\n{ collections(first: 5) { pageInfo { hasNextPage } edges { "
                       "cursor node { id handle title productsCount ruleSet { "
                       "appliedDisjunctively } } } } }\n{\n  collections(first: 5) {\n"
                       "    pageInfo {\n      hasNextPage\n")))
        << text.toStdString();
}

} // namespace
