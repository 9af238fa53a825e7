/*
 * Shows one inventory level as a name label above a small record grid and lets the user adjust the
 * available quantity. The caller puts the cursor of the shared levels table on a row and then
 * calls the refresh, which either makes the grid's rows or writes new values into them. The block
 * keeps the row's location ID as its tag string, because the cursor moves on afterwards and the
 * row has to be found again. An adjustment runs from the arrow button through the modal pop-up to
 * the store request, whose finish handler reloads the levels.
 */
#include "Frame.Inventory.LevelLocation.h"

#include <cmath>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "Frame.Inventory.AdjustQuantity.h"
#include "Frame.Inventory.Popup.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.Edit.Grid.h"
#include "Shopify.Edit.Rows.h"
#include "Shopify.Model.API.InventoryLevels.h"
#include "Shopify.MutationController.h"
#include "Shopify.Services.h"
#include "Shopify.Settings.h"
#include "Shopify.ViewModel.InventoryLevels.h"

namespace {
QString TrFrameInventoryLevelLocation(const char *AText)
{
    return QCoreApplication::translate("TFrameInventoryLevelLocation", AText);
}

const QString KLocationID = QStringLiteral("location_id");
} // namespace

// Builds just the label and an empty grid. The rows need the object name and a levels row, so they
// come with the first refresh that has a location.
TFrameInventoryLevelLocation::TFrameInventoryLevelLocation(QWidget *AOwner) : TFrameBase(AOwner)
{
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FLabel1 = new QLabel(LayoutClient());
    FLabel1->setObjectName(QStringLiteral("Label1"));
    FLabel1->setWordWrap(false);
    // The store's location name, never markup.
    FLabel1->setTextFormat(Qt::PlainText);
    FLabel1->setContentsMargins(1, 2, 0, 2);
    FLabel1->setStyleSheet(QStringLiteral("color: #65767C;"));
    layout->addWidget(FLabel1);
    FGrid = qel::NewRecordGrid(LayoutClient(), QStringLiteral("vgData"),
                               {.NamesColumnWidth = 180, .AutoHeight = true});
    layout->addWidget(FGrid, 1);
}

TFrameInventoryLevelLocation::~TFrameInventoryLevelLocation() = default;

QString TFrameInventoryLevelLocation::GetViewTitle()
{
    return TrFrameInventoryLevelLocation("Location");
}

// Belongs before the first refresh: without a view model the block stays empty and a closed adjust
// pop-up changes nothing.
void TFrameInventoryLevelLocation::SetViewModel(TViewModelInventoryLevels *AViewModel,
                                                TFrameBase *AModelOwner)
{
    FViewModel = AViewModel;
    FModelOwner = AModelOwner;
}

QString TFrameInventoryLevelLocation::ComponentName(const QString &ALocationID)
{
    QString name;
    name.reserve(ALocationID.size() + 1);
    for (const QChar c : ALocationID) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('_');
        name += plain ? c : QLatin1Char('_');
    }
    // "42" becomes "_42"; an empty ID stays empty, and front() is not called on it.
    if (!name.isEmpty() && name.front().isDigit())
        name.prepend(QLatin1Char('_'));
    return name;
}

int TFrameInventoryLevelLocation::BlockHeight() const
{
    // The grid is as high as its rows, so they are realigned before the height is read. A grid of
    // 50 and a label of 17 give 50 + 17 + 3 = 70.
    FGrid->RealignContent();
    return FGrid->height() + FLabel1->sizeHint().height() + 3;
}

void TFrameInventoryLevelLocation::RefreshLocationsControls()
{
    ViewBeginUpdate();
    TQelDataSet *levels = FViewModel ? FViewModel->ViewData() : nullptr;
    // With no table, a closed one or an empty one, the label is cleared, the ID is empty and the
    // grid loses its rows.
    const bool onRow = levels && levels->Active() && !levels->IsEmpty();
    FLabel1->setText(onRow ? levels->FieldByName(QStringLiteral("location_name"))->AsString()
                           : QString());
    const QString locationID = onRow ? levels->FieldByName(KLocationID)->AsString() : QString();
    // AdjustClosed finds the levels row again by this tag, and WriteAvailableBack names the
    // location with it.
    SetFrameTagString(this, locationID);
    // Making rows is most of the work: rows there are only take the new values.
    if (locationID.isEmpty() || !FRowAvailable || !FRowIncoming || FRowsShowIDs != ShowIDs())
        AddLocationRows(onRow ? levels : nullptr, locationID);
    else
        BindLocationRows(levels, locationID);
    ViewEndUpdate();
}

// ALevels is null only together with an empty ALocationID, and that case returns before the table
// is touched.
void TFrameInventoryLevelLocation::AddLocationRows(TQelDataSet *ALevels, const QString &ALocationID)
{
    FGrid->ClearRows();
    // Dropped by hand, so that after an early return OpenAdjust and the next refresh see that
    // there are no rows, whenever the grid really deletes them.
    FRowAvailable = nullptr;
    FRowIncoming = nullptr;
    FAdjustButton = nullptr;
    if (ALocationID.isEmpty())
        return;
    // Remembered so that the next refresh can tell whether the rows still suit the flag.
    FRowsShowIDs = ShowIDs();
    // The object name starts every row key, as in "_42available". BindLocationRows builds the same
    // keys, so the name must be set before the first refresh and stay as it is while the rows
    // exist.
    const QString key = objectName();
    // Each setter changes its record: every row starts from a fresh one.
    const auto readOnlyText = [] {
        return TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowEditProperties>());
    };
    if (FRowsShowIDs) {
        FGrid->AddRow(key + QStringLiteral("InventoryLevelID"),
                      readOnlyText()
                          .SetCaption(TrFrameInventoryLevelLocation("Inventory Level ID"))
                          .SetValue(ALevels->FieldByName(QStringLiteral("id"))->AsString())
                          .SetReadOnly());
        FGrid->AddRow(key + QStringLiteral("LocationID"),
                      readOnlyText()
                          .SetCaption(TrFrameInventoryLevelLocation("Location ID"))
                          .SetValue(ALocationID)
                          .SetReadOnly());
    }
    const auto wholeNumber = [] {
        return TVerticalGridRowParams::Create(
            RowPropertiesClass<TVerticalGridRowIntEditProperties>());
    };
    FRowAvailable =
        FGrid->AddRow(key + QStringLiteral("available"),
                      wholeNumber()
                          .SetCaption(TrFrameInventoryLevelLocation("Available"))
                          .SetValue(ALevels->FieldByName(QStringLiteral("available"))->AsInteger())
                          .SetReadOnly());
    // Read-only, yet its arrow opens the adjust pop-up.
    if (auto *edit = qobject_cast<QLineEdit *>(FRowAvailable->InlineEditor())) {
        auto *editLayout = new QHBoxLayout(edit);
        editLayout->setContentsMargins(0, 0, 0, 0);
        // The stretch pushes the button to the right end of the editor.
        editLayout->addStretch(1);
        FAdjustButton = new QToolButton(edit);
        FAdjustButton->setObjectName(QStringLiteral("btnAdjust"));
        qel::SetStyleLookup(FAdjustButton, QStringLiteral("arrowdowntoolbutton"));
        FAdjustButton->setArrowType(Qt::DownArrow);
        // A child widget takes its parent's cursor unless it has its own, and a line edit may show
        // a text beam.
        FAdjustButton->setCursor(Qt::ArrowCursor);
        editLayout->addWidget(FAdjustButton);
        // Keeps the number from running under the button.
        edit->setTextMargins(0, 0, 24, 0);
        connect(FAdjustButton, &QToolButton::clicked, this, [this] { OpenAdjust(); });
    }
    FRowIncoming =
        FGrid->AddRow(key + QStringLiteral("incoming"),
                      wholeNumber()
                          .SetCaption(TrFrameInventoryLevelLocation("Incoming"))
                          .SetValue(ALevels->FieldByName(QStringLiteral("incoming"))->AsInteger())
                          .SetReadOnly());
    // Set only when rows are made: new values alone don't change the number of rows. The quantity
    // frame adds these heights up.
    setFixedHeight(BlockHeight());
}

// Relies on the check in RefreshLocationsControls: both row pointers are set, and FRowsShowIDs
// still tells whether the two ID rows exist.
void TFrameInventoryLevelLocation::BindLocationRows(TQelDataSet *ALevels,
                                                    const QString &ALocationID)
{
    const QString key = objectName();
    if (FRowsShowIDs) {
        FGrid->SetRowValue(key + QStringLiteral("InventoryLevelID"),
                           ALevels->FieldByName(QStringLiteral("id"))->AsString());
        FGrid->SetRowValue(key + QStringLiteral("LocationID"), ALocationID);
    }
    FRowAvailable->SetValue(ALevels->FieldByName(QStringLiteral("available"))->AsInteger());
    FRowIncoming->SetValue(ALevels->FieldByName(QStringLiteral("incoming"))->AsInteger());
}

// The pop-up is made at the first click and then reused. Init hands over the quantity shown now
// before the window opens; ResetAdjust follows as it shows.
void TFrameInventoryLevelLocation::OpenAdjust()
{
    if (!FRowAvailable)
        return;
    if (!FAdjustQty) {
        auto *content = new TFrameInventoryAdjustQuantity;
        content->AfterConstruction();
        FAdjustQty = new TFrameInventoryPopup(this, content, QSize(287, 133));
        FAdjustQty->setObjectName(QStringLiteral("AdjustQtyPopup"));
        FAdjustQty->SetOnShowing([content] { content->ResetAdjust(); });
    }
    auto *content = static_cast<TFrameInventoryAdjustQuantity *>(FAdjustQty->Content());
    content->Init(FRowAvailable->Value().toDouble());
    // Popup runs its own event loop, in which this block may be destroyed; the members are touched
    // only if it still lives.
    QPointer<TFrameInventoryLevelLocation> self = this;
    const TModalResult result = FAdjustQty->Popup(FAdjustButton, true);
    if (self)
        AdjustClosed(result);
}

// Turns a positive result into one store request. The levels may have been reloaded while the
// pop-up was open, so the row is looked up again by its location ID, and nothing is sent when it
// is gone.
void TFrameInventoryLevelLocation::AdjustClosed(TModalResult AResult)
{
    if (!TFrameInventoryPopup::IsPositive(AResult) || !FRowAvailable || !FViewModel)
        return;
    TQelDataSet *levels = FViewModel->ViewData();
    const QString locationID = FrameTagString(this);
    if (!levels->Active() || locationID.isEmpty() || !levels->Locate(KLocationID, locationID))
        return;
    auto *content = static_cast<TFrameInventoryAdjustQuantity *>(FAdjustQty->Content());
    const QString levelID = levels->FieldByName(QStringLiteral("id"))->AsString();
    const int delta = content->NumberBoxAdjQty()->IntValue();
    // The quantity before the change is worked back from the two boxes: a new quantity of 7 with a
    // delta of -3 sends 7 - (-3) = 10 and -3.
    const int shownNew = content->NumberBoxNewQty()->IntValue();
    // The store's answer decides what stays shown: the levels are read again however the
    // request ended. The block itself may be gone by then; the levels' owner is asked.
    QPointer<TFrameBase> owner = FModelOwner;
    // A plain pointer, usable in the handler only after the check of the owner. The inventory ID
    // is read when the handler runs, so the item current at that time is reloaded.
    TViewModelInventoryLevels *levelsModel = FViewModel;
    const auto reread = [owner, levelsModel](TShopifyMutation *, TShopifyPayload *) {
        if (!owner)
            return;
        levelsModel->Refresh({{QStringLiteral("InventoryID"), levelsModel->InventoryID()},
                              TModelParamsHelper::ReloadData(true)});
    };
    // When the call answers false, the new quantity is not written back.
    if (TModelInventoryLevelsApiData::AdjustQuantity(levelID, shownNew - delta, delta, reread))
        WriteAvailableBack(shownNew);
}

// Needs the row and the view model, both checked in AdjustClosed.
void TFrameInventoryLevelLocation::WriteAvailableBack(int AValue)
{
    FRowAvailable->SetValue(AValue);
    // Shown only: the store has the change already, so it must not become a pending edit.
    FViewModel->ShowAvailable(FrameTagString(this), AValue);
}
