// The grid page: a product list with ticked rows, a sort mark, the filter row and the open column
// menu.
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Gallery.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.Style.h"
#include "Qel.FMX.Grid.h"

namespace gallery {
namespace {
// Keeps the data set and its bindings alive together for as long as the grid's holder exists.
// Members are destroyed in reverse order, so the bindings go before the data they refer to; keep
// Data declared first.
struct TGridPage
{
    TQelDataSet Data;
    TBindingsList Bindings;
};

// Defines the fields, opens the data set and adds twelve sample products. The values in
// AppendRecord follow the order of the AddField calls, so a new field needs a value at the same
// position.
void FillProducts(TQelDataSet &AData)
{
    AData.AddField(QStringLiteral("id"), TFieldType::ftString, 64);
    AData.AddField(QStringLiteral("title"), TFieldType::ftString, 255);
    AData.AddField(QStringLiteral("status"), TFieldType::ftString, 20);
    AData.AddField(QStringLiteral("vendor"), TFieldType::ftString, 255);
    AData.AddField(QStringLiteral("totalInventory"), TFieldType::ftInteger);
    AData.Open();
    const char *titles[] = {"Wool hat",    "Summer scarf", "Rain jacket", "Leather gloves",
                            "Canvas bag",  "Linen shirt",  "Silk tie",    "Denim jeans",
                            "Ankle socks", "Sun glasses",  "Beach towel", "Travel mug"};
    const char *statuses[] = {"ACTIVE", "DRAFT", "ACTIVE", "ARCHIVED"};
    // The remainders vary the rows without random data, so every run looks alike. For i = 6 the
    // record is Product/1007, Silk tie, ACTIVE (6 % 4 = 2), Northwind (6 % 3 = 0), with an
    // inventory of 42 % 40 = 2.
    for (int i = 0; i < 12; ++i)
        AData.AppendRecord({QStringLiteral("gid://shopify/Product/%1").arg(1001 + i),
                            QString::fromLatin1(titles[i]), QString::fromLatin1(statuses[i % 4]),
                            i % 3 ? QStringLiteral("Acme") : QStringLiteral("Northwind"),
                            (i * 7) % 40});
    AData.First();
}

// Sets the page up in stages that build on each other: data, link, columns, activation, then
// ticks, sort mark and filter, which address columns by number.
QWidget *GridSection(QWidget *AParent)
{
    auto *holder = new QWidget(AParent);
    auto *state = new TGridPage;
    QObject::connect(holder, &QObject::destroyed, [state] { delete state; });
    FillProducts(state->Data);

    auto *grid = new TQelGrid(holder);
    grid->setObjectName(QStringLiteral("ProductG"));
    grid->setFixedHeight(420);
    TLinkGridToDataSource *link = CreateLinkGridToDataSource(&state->Bindings, grid, &state->Data);
    // The order of these calls gives the column numbers used below: 0 is the narrow tick column
    // without a caption, 1 the title, 2 the status. Inserting a column means adjusting those
    // numbers.
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("id"))
                                .SetCaption(QString())
                                .SetColumnStyle(QStringLiteral("SelectColumn"))
                                .SetFixedWidth(44));
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("title"))
                                .SetCaption(QStringLiteral("Title"))
                                .SetWidth(260));
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("status"))
                                .SetCaption(QStringLiteral("Status"))
                                .SetWidth(120));
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("vendor"))
                                .SetCaption(QStringLiteral("Vendor"))
                                .SetWidth(160));
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("totalInventory"))
                                .SetCaption(QStringLiteral("Inventory"))
                                .SetColumnStyle(QStringLiteral("IntegerColumn"))
                                .SetWidth(110));
    link->SetActive(true);
    // This tag is the same text as the sort_column value below, which names the column for the
    // sort mark; change both together.
    grid->Model()->Column(1)->SetTagString(QStringLiteral("title"));
    grid->Model()->SelectRange(1, 3);
    grid->Model()->InvertRange(6, 6);
    qel::SetStyleData(grid, QStringLiteral("sort_column"), QStringLiteral("title"));
    qel::SetStyleData(grid, QStringLiteral("sort_order"), false);
    // The handler does nothing, so a filter change reported to it leaves the sample rows as they
    // are.
    qel::SetStyleData(grid, QStringLiteral("OnFilterChanged"),
                      QVariant::fromValue(TGridNotifyEvent([](QObject *) {})));
    // The header is rebuilt after the style data is set, and the filter item of the status column
    // is fetched after that, so the text goes into the rebuilt header.
    grid->Presentation()->RebuildHeader();
    grid->Presentation()->GetHeaderFilterItem(2)->SetTextFilter(QStringLiteral("act"));
    // Row 2, column 1 is the title of the third record, Rain jacket.
    grid->setCurrentIndex(grid->Model()->index(2, 1));

    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    // The column menu, opened once the page is on screen.
    QTimer::singleShot(100, grid, [grid] {
        auto *header = qobject_cast<TGridHeader *>(grid->horizontalHeader());
        grid->Presentation()->ConfigureColumns(header->TrailingMenuButton());
    });
    return holder;
}
} // namespace

void RegisterGridPage()
{
    TPage page;
    page.GrabScreen = true;
    // The column menu opens after 100 ms, which leaves about 500 ms before the shot.
    page.SettleMs = 600;
    page.Build = [](QWidget *AWindow) {
        auto *content = new QWidget(AWindow);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        column->addWidget(Section(QStringLiteral("Products grid"), GridSection(content)));
        column->addStretch(1);
        return content;
    };
    AddPage(QStringLiteral("grid"), page);
}
} // namespace gallery
