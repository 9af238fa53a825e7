/*
 * Fills a small table with a fixed list of sort orders and puts a table model on top of it for
 * display. No request is involved: a refresh clears the table, appends the rows in one batch and
 * sets the state to Done before it returns.
 */
#include "Shopify.Model.Collection.SortOrder.h"

#include <array>
#include <utility>

#include <QScopeGuard>

namespace {
// Pairs of stored code and displayed title; the rows appear in this order. A code must fit the 20
// characters of "sortOrder", a title the 128 of "sort_order_title".
const std::array<std::pair<const char *, const char *>, 8> KSortOrders{{
    {"BEST_SELLING", "By best-selling products"},
    {"ALPHA_ASC", "Alphabetically, in ascending order (A - Z)"},
    {"ALPHA_DESC", "Alphabetically, in descending order (Z - A)"},
    {"PRICE_DESC", "By price, in descending order (highest - lowest)"},
    {"PRICE_ASC", "By price, in ascending order (lowest - highest)"},
    {"CREATED_DESC", "By date created, in descending order (newest - oldest)"},
    {"CREATED", "By date created, in ascending order (oldest - newest)"},
    {"MANUAL", "In the order set manually by the merchant"},
}};
} // namespace

TModelCollectionSortOrder::TModelCollectionSortOrder() : FViewData(std::make_unique<TQelDataSet>())
{
    FViewData->AddField(QStringLiteral("sortOrder"), TFieldType::ftWideString, 20);
    FViewData->AddField(QStringLiteral("sort_order_title"), TFieldType::ftWideString, 128);
    FViewData->Open();
    FBindSourceDB = std::make_unique<TQelDataSetModel>(FViewData.get());
}

// The table model goes first: it watches the table.
TModelCollectionSortOrder::~TModelCollectionSortOrder()
{
    FBindSourceDB.reset();
}

void TModelCollectionSortOrder::DoRefresh(const TModelArgs &)
{
    // Without clearing first, a second refresh would append the eight rows again and leave
    // sixteen.
    Clear();
    FViewData->BeginBatch();
    // Runs on every way out, also when an append raises. The batch ends before the state changes,
    // so whoever reacts to Done finds the table out of batch mode.
    const auto done = qScopeGuard([this] {
        FViewData->EndBatch();
        SetState(TModelState::Done);
    });
    for (const auto &[order, title] : KSortOrders)
        FViewData->AppendRecord({QString::fromUtf8(order), QString::fromUtf8(title)});
}

void TModelCollectionSortOrder::DoClear()
{
    SetState(TModelState::Empty);
    // Closing and reopening drops the rows but keeps the field definitions, so rows can be
    // appended right away.
    FViewData->Close();
    FViewData->Open();
}
