#include "Frame.RecordGrid.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Grid.h"
#include "Shopify.Edit.Properties.h"
#include "Shopify.Settings.h"

TFrameRecordGrid::TFrameRecordGrid(QWidget *AOwner, QObject *ABindSource)
    : TFrameBind(AOwner, ABindSource)
{
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    FGrid = new TQelKeyVerticalGrid(LayoutClient());
    FGrid->setObjectName(QStringLiteral("VertGrid"));
    FGrid->SetShowDetails(true);
    FGrid->SetRowAutoHeight(true);
    FGrid->SetRowMinHeight(36);
    FGrid->SetNamesColumnMinWidth(100);
    layout->addWidget(FGrid);
}

TFrameRecordGrid::~TFrameRecordGrid()
{
    delete FBindings;
}

TQelDataSet *TFrameRecordGrid::DataSet() const
{
    const auto *source = qobject_cast<const TQelDataSetModel *>(BindSourceDB());
    return source ? source->DataSet() : nullptr;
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
    LinkRows();
}

void TFrameRecordGrid::AddRow(const QString &AKey, const TVerticalGridRowParams &AParams)
{
    if (FGrid->AddRow(AKey, AParams))
        FKeys.append(AKey);
}

void TFrameRecordGrid::LinkRows()
{
    delete FBindings;
    FBindings = new TBindingsList(this);
    TQelDataSet *data = DataSet();
    if (!data)
        return;
    for (const QString &key : std::as_const(FKeys))
        if (TQelVerticalGridRow *row = FGrid->GetRow(key); row && row->InlineEditor())
            LinkRow(key, row, data);
    SetBindingsActive(FBindings, true);
}

void TFrameRecordGrid::LinkRow(const QString &AKey, TQelVerticalGridRow *ARow,
                               TQelDataSet *ADataSet)
{
    if (ADataSet->FindField(AKey))
        CreateLinkControlToField(FBindings, AKey, ARow->InlineEditor(), ADataSet);
}

TVerticalGridRowParams TFrameRecordGrid::IDRowParams()
{
    return TIDEditProperties::DefaultParams();
}

bool TFrameRecordGrid::ShowIDs()
{
    const std::shared_ptr<TAppSettings> settings = AppSettings();
    return settings && settings->ShowIDs();
}
