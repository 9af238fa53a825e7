/*
 * Shows one record as a read-only vertical grid whose rows are bound to the fields named by their
 * keys. AfterCreateView has the rows added first and then registers a link for those with an
 * inline editor; from then on the field links object rebuilds the bindings whenever the bind
 * source or its data set changes.
 */
#include "Frame.RecordGrid.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "Frame.FieldLinks.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Shopify.Edit.Grid.h"
#include "Shopify.Edit.Rows.h"

TFrameRecordGrid::TFrameRecordGrid(QWidget *AOwner, QObject *ABindSource)
    : TFrameBind(AOwner, ABindSource), FLinks(std::make_unique<qel::TFrameFieldLinks>())
{
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    FGrid = qel::NewRecordGrid(LayoutClient(), QStringLiteral("VertGrid"));
    layout->addWidget(FGrid);
}

TFrameRecordGrid::~TFrameRecordGrid() = default;

TQelDataSet *TFrameRecordGrid::DataSet() const
{
    return qel::BindSourceDataSet(BindSourceDB());
}

TBindingsList *TFrameRecordGrid::Bindings() const
{
    return FLinks->BindingsList();
}

void TFrameRecordGrid::AfterCreateView()
{
    TFrameBind::AfterCreateView();
    AddRows();
    // Shown, never changed: nothing of these pages is written back to the store.
    FGrid->SetReadOnly(true);
    LinkRows();
}

void TFrameRecordGrid::DoSetBindSourceDB(QObject *AValue)
{
    TFrameBind::DoSetBindSourceDB(AValue);
    FLinks->SetBindSource(AValue);
}

void TFrameRecordGrid::AddRow(const QString &AKey, const TVerticalGridRowParams &AParams)
{
    // Only keys the grid accepted are kept, since LinkRows works from this list.
    if (FGrid->AddRow(AKey, AParams))
        FKeys.append(AKey);
}

void TFrameRecordGrid::LinkRows()
{
    for (const QString &key : std::as_const(FKeys))
        if (TQelVerticalGridRow *row = FGrid->GetRow(key); row && row->InlineEditor())
            FLinks->Add(
                key, row->InlineEditor(),
                [this](TBindingsList *, const QString &AKey, QWidget *, TQelDataSet *ADataSet) {
                    // Runs again at each relink, so the row is looked up by key instead of being
                    // held by pointer.
                    if (TQelVerticalGridRow *keyed = FGrid->GetRow(AKey))
                        LinkRow(AKey, keyed, ADataSet);
                });
    // The bind source may have been set before the rows existed, so it is applied again now.
    FLinks->SetBindSource(BindSourceDB());
}

void TFrameRecordGrid::LinkRow(const QString &AKey, TQelVerticalGridRow *ARow,
                               TQelDataSet *ADataSet)
{
    // A row whose key is no field of this data set stays unlinked.
    if (ADataSet->FindField(AKey))
        CreateLinkControlToField(Bindings(), AKey, ARow->InlineEditor(), ADataSet);
}
