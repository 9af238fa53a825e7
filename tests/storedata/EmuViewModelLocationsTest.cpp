/*
 * Loads the locations list from the emulated store and compares each shown row with the store's
 * answer to a direct GraphQL query, then checks that a changed row of this list cannot be saved.
 * Both tests attach a recorder before the refresh, because the wait looks for a message that the
 * refresh sends. The view, the local cache table and the emulator's request log are read
 * separately, so a change that reached just one of them would still show.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "Qel.MainThread.h"
#include "Shopify.ViewModel.Locations.h"
#include "StoreCoreFixture.h"
#include "ViewModelTestRecorder.h"

namespace {

class EmuViewModelLocations : public qel::test::EmuStoreCoreTest
{
protected:
    // Every location of the store with its address lines, by ID.
    static QJsonObject StoreLocations()
    {
        // Inactive locations have to be asked for, as the Admin API leaves them out by default and
        // the row counts compared later would differ.
        const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
            "{ locations(first: 50, includeInactive: true) { edges { node { id name isActive "
            "deactivatedAt address { city formatted } } } } }"));
        QJsonObject locations;
        for (const QJsonValue &edge :
             reply[QStringLiteral("data")][QStringLiteral("locations")][QStringLiteral("edges")]
                 .toArray()) {
            const QJsonObject node = edge[QStringLiteral("node")].toObject();
            locations.insert(node[QStringLiteral("id")].toString(), node);
        }
        return locations;
    }

    bool WaitRefreshed(TViewModelLocations &AModel, qel::test::TViewModelRecorder &ARecorder)
    {
        // The recorder's count only grows until it is cleared, so a second wait on the same
        // recorder needs a Clear() first. False means the 30 seconds ran out.
        return TMainThread::WaitFor(
            [&] { return ARecorder.Count(qel::vmDataShown) > 0 && !AModel.RefreshTask(); }, 30000);
    }
};

TEST_F(EmuViewModelLocations, ListShowsEveryLocationWithItsFormattedAddress)
{
    const QJsonObject store = StoreLocations();
    ASSERT_GE(store.size(), 2);
    TViewModelLocations model;
    qel::test::TViewModelRecorder recorder(model);

    model.Refresh({});
    ASSERT_TRUE(WaitRefreshed(model, recorder));

    TQelDataSet *data = model.ViewData();
    // The loop below walks only the shown rows, so this count is what catches a location missing
    // from the list.
    ASSERT_EQ(data->RecordCount(), store.size());
    int inactive = 0;
    data->First();
    while (!data->Eof()) {
        const QString id = data->FieldByName(QStringLiteral("id"))->AsString();
        ASSERT_TRUE(store.contains(id)) << id.toStdString();
        const QJsonObject location = store[id].toObject();
        QStringList lines;
        for (const QJsonValue &line :
             location[QStringLiteral("address")][QStringLiteral("formatted")].toArray())
            lines << line.toString();
        ASSERT_GE(lines.size(), 2);
        // The view holds the address lines as one text: "1 Main St" and "Ottawa" become "1 Main
        // St, Ottawa".
        EXPECT_EQ(data->FieldByName(QStringLiteral("formatted"))->AsString(),
                  lines.join(QStringLiteral(", ")));
        EXPECT_EQ(data->FieldByName(QStringLiteral("name"))->AsString(),
                  location[QStringLiteral("name")].toString());
        EXPECT_EQ(data->FieldByName(QStringLiteral("city"))->AsString(),
                  location[QStringLiteral("address")][QStringLiteral("city")].toString());
        const bool active = location[QStringLiteral("isActive")].toBool();
        EXPECT_EQ(data->FieldByName(QStringLiteral("isActive"))->AsBoolean(), active);
        // A blank deactivation time is no date at all.
        if (location[QStringLiteral("deactivatedAt")].toString().isEmpty())
            EXPECT_TRUE(data->FieldByName(QStringLiteral("deactivatedAt"))->IsNull());
        else
            EXPECT_FALSE(data->FieldByName(QStringLiteral("deactivatedAt"))->IsNull());
        inactive += active ? 0 : 1;
        data->Next();
    }
    // Without an inactive location the checks above would have seen just one value of isActive.
    EXPECT_GE(inactive, 1);
    EXPECT_EQ(model.State(), TModelState::Done);
}

TEST_F(EmuViewModelLocations, ReadOnlyListQueuesNoChanges)
{
    TViewModelLocations model;
    qel::test::TViewModelRecorder recorder(model);
    model.Refresh({});
    ASSERT_TRUE(WaitRefreshed(model, recorder));
    ASSERT_FALSE(model.ViewData()->IsEmpty());

    model.ViewData()->First();
    const QString id = model.CurrentID();
    const QString name = model.ViewData()->FieldByName(QStringLiteral("name"))->AsString();
    model.ViewData()->Edit();
    model.ViewData()->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("Renamed"));
    // Cleared after the refresh and the edit, so that the empty request list below speaks of the
    // save alone.
    Emulator().ClearRequests();
    recorder.Clear();
    EXPECT_FALSE(model.Save());
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());
    // Nothing was written or queued, so nothing is reported as applied.
    EXPECT_EQ(recorder.Count(qel::vmEntityApplied), 0);
    EXPECT_EQ(recorder.Count(qel::vmRefreshError), 1);
    // The cache holds no renamed row.
    std::vector<QSqlRecord> rows;
    // The search goes by the new name and not by the ID, so a renamed copy under another ID would
    // be found as well.
    Data().OpenRows(QStringLiteral("SELECT id FROM locations WHERE name = ?"), rows,
                    {QStringLiteral("Renamed")});
    EXPECT_TRUE(rows.empty());
    Data().OpenRows(QStringLiteral("SELECT name FROM locations WHERE id = ?"), rows, {id});
    for (const QSqlRecord &row : rows)
        EXPECT_EQ(row.value(0).toString(), name);
}

} // namespace
