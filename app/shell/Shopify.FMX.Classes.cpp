/*
 * Gives widgets behaviour that Qt does not bring along: path icons on buttons and list items, a
 * hover style for list items, grid columns that fill the viewport, and a master panel that opens
 * beside or over a detail panel. Hovering and column widths share one pattern: a single registry
 * maps a widget's address to a helper that filters events, and the entry goes when the widget is
 * destroyed. The multi-view hands opening and closing to a presentation object, which changes the
 * state and then has both panels placed again.
 */
#include "Shopify.FMX.Classes.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>

#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.Style.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Objects.h"
#include "Qel.PathIcons.h"

// --- SetButtonPathIcon ------------------------------------------------------------------------

void SetButtonPathIcon(QWidget *AButton, const QString &AImageName)
{
    if (!AButton)
        return;
    const QString data = TPathIcons::Instance().GetPathData(AImageName);
    const bool hasIcon = !data.isEmpty();
    // The data is written even when it is empty, so an earlier icon does not linger. With an icon
    // the text starts 24 pixels in, without one at 0.
    qel::SetStyleData(AButton, QStringLiteral("ImgPath.Data.Data"), data);
    qel::SetStyleData(AButton, QStringLiteral("ImgPath.visible"), hasIcon);
    qel::SetStyleData(AButton, QStringLiteral("Img.visible"), hasIcon);
    qel::SetStyleData(AButton, QStringLiteral("text.margins.left"), hasIcon ? 24 : 0);
}

// --- TQelListBoxItem --------------------------------------------------------------------------

TQelListBoxItem::TQelListBoxItem(QWidget *AParent) : QWidget(AParent)
{
    // The list box handles the mouse (selection, hot-tracking) for its items.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("lImgPath"));
    holder->setFixedSize(20, 20);
    auto *path = new qel::TPath(holder, QStringLiteral("ImgPath"));
    path->setGeometry(0, 0, 20, 20);
    holder->hide();
    FText = new QLabel(this);
    FText->setObjectName(QStringLiteral("text"));
    // Items show the store's texts (option names): as they are, never as markup.
    FText->setTextFormat(Qt::PlainText);
    layout->addWidget(holder);
    layout->addWidget(FText, 1);
}

TQelListBoxItem::~TQelListBoxItem()
{
    qel::MarkDestroying(this);
}

// The text goes to the content's label, not to the QListWidgetItem, whose own text stays empty, so
// a search by item text does not find it. The list box owns both objects afterwards; the caller
// must not delete the result.
TQelListBoxItem *TQelListBoxItem::Add(QListWidget *AListBox, const QString &AText,
                                      const QString &AImagePathName)
{
    if (!AListBox)
        return nullptr;
    auto *item = new QListWidgetItem(AListBox);
    auto *content = new TQelListBoxItem;
    content->SetText(AText);
    content->SetImagePathName(AImagePathName);
    // An item view does not ask an item's widget for its size, so the row height has to be set on
    // the item itself.
    item->setSizeHint(QSize(0, 36));
    AListBox->setItemWidget(item, content);
    return content;
}

QString TQelListBoxItem::Text() const
{
    return FText->text();
}

void TQelListBoxItem::SetText(const QString &AText)
{
    FText->setText(AText);
}

void TQelListBoxItem::SetImagePathName(const QString &AValue)
{
    FImagePathName = AValue;
    ApplyStyle();
}

QString TQelListBoxItem::StyleLookup() const
{
    return qel::StyleLookup(this);
}

void TQelListBoxItem::SetStyleLookup(const QString &AValue)
{
    if (StyleLookup() == AValue)
        return;
    qel::SetStyleLookup(this, AValue);
    ApplyStyle();
}

void TQelListBoxItem::ApplyStyle()
{
    if (FImagePathName.trimmed().isEmpty())
        return;
    auto *path = qobject_cast<qel::TPath *>(qel::FindStylePart(this, QStringLiteral("ImgPath")));
    if (!path)
        return;
    // A name without path data gives an empty string here. The path and its holder are then both
    // hidden, and a hidden holder takes no room, so the text moves to the left margin.
    const QString data = TPathIcons::Instance().GetPathData(FImagePathName);
    path->SetData(data);
    path->setVisible(!data.isEmpty());
    if (auto *holder =
            qobject_cast<QWidget *>(qel::FindStylePart(this, QStringLiteral("lImgPath"))))
        holder->setVisible(!data.isEmpty());
}

// --- TListBoxHotTrack -------------------------------------------------------------------------

// The hot-tracking of one list box: watches its viewport's mouse moves and leaves and its
// selection, after the list box's own handling.
class THotTrackEvents final : public QObject
{
public:
    THotTrackEvents(QListWidget *AControl, const QString &AHotTrackStyle,
                    const QString &ADefItemStyle)
        : FControl(AControl), FViewport(AControl->viewport()), FHotTrackStyle(AHotTrackStyle),
          FDefItemStyle(ADefItemStyle)
    {
        // Without mouse tracking Qt sends moves only while a button is held, and hovering would go
        // unnoticed.
        FViewport->setMouseTracking(true);
        FViewport->installEventFilter(this);
        FSelection = connect(AControl, &QListWidget::itemSelectionChanged, this,
                             [this] { SelectionChanged(); });
    }
    ~THotTrackEvents() override
    {
        // A freed list box is left alone.
        disconnect(FSelection);
        if (FViewport)
            FViewport->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AWatched != FViewport || !FControl)
            return false;
        if (AEvent->type() != QEvent::MouseMove && AEvent->type() != QEvent::Leave)
            return false;
        // The list box's own handling first, then the hot-tracking.
        static_cast<QObject *>(FViewport.data())->event(AEvent);
        if (AEvent->type() == QEvent::MouseMove)
            MouseMove(static_cast<QMouseEvent *>(AEvent)->position().toPoint());
        else
            MouseLeave();
        return true;
    }

private:
    void SetItemStyle(QListWidgetItem *AItem, const QString &AStyle)
    {
        QWidget *widget = FControl->itemWidget(AItem);
        if (!widget || qel::StyleLookup(widget) == AStyle)
            return;
        if (auto *item = qobject_cast<TQelListBoxItem *>(widget))
            item->SetStyleLookup(AStyle);
        else
            qel::SetStyleLookup(widget, AStyle);
    }
    void MouseMove(const QPoint &APosition)
    {
        // The whole list is walked instead of remembering the last hot item, so a fast mouse
        // leaves no stale style behind. If row 2 was hot and the mouse is now on row 5, row 2 goes
        // back to the default style and row 5 takes the hot one. Over empty space the styles stay
        // as they are.
        QListWidgetItem *hot = FControl->itemAt(APosition);
        if (!hot)
            return;
        for (int i = 0; i < FControl->count(); ++i) {
            QListWidgetItem *item = FControl->item(i);
            if (item != hot && !item->isSelected())
                SetItemStyle(item, FDefItemStyle);
        }
        if (!hot->isSelected())
            SetItemStyle(hot, FHotTrackStyle);
    }
    void MouseLeave()
    {
        for (int i = 0; i < FControl->count(); ++i)
            if (!FControl->item(i)->isSelected())
                SetItemStyle(FControl->item(i), FDefItemStyle);
    }
    // A click usually selects the row that is hot at that moment. Moves and leaves skip selected
    // rows, so its hot style has to be taken off here or it would stay.
    void SelectionChanged()
    {
        if (!FControl)
            return;
        for (QListWidgetItem *item : FControl->selectedItems())
            SetItemStyle(item, FDefItemStyle);
    }

    QPointer<QListWidget> FControl;
    QPointer<QWidget> FViewport;
    QString FHotTrackStyle;
    QString FDefItemStyle;
    QMetaObject::Connection FSelection;
};

// Defined here and not in the header because destroying the map's entries needs the complete
// THotTrackEvents type.
TListBoxHotTrack::TListBoxHotTrack() = default;
TListBoxHotTrack::~TListBoxHotTrack() = default;

TListBoxHotTrack &TListBoxHotTrack::Instance()
{
    static TListBoxHotTrack instance;
    return instance;
}

void TListBoxHotTrack::ApplyHotTrack(QListWidget *AControl, const QString &AHotTrackStyle,
                                     const QString &ADefItemStyle)
{
    if (!AControl || IsRegistered(AControl))
        return;
    FItems[AControl] = std::make_unique<THotTrackEvents>(AControl, AHotTrackStyle, ADefItemStyle);
    // The map is keyed by address, and a new list box may get the address of a destroyed one.
    // Dropping the entry keeps it from passing for registered.
    connect(AControl, &QObject::destroyed, this, [this, AControl] { FItems.erase(AControl); });
}

void TListBoxHotTrack::Remove(QListWidget *AControl)
{
    if (!AControl)
        return;
    disconnect(AControl, &QObject::destroyed, this, nullptr);
    FItems.erase(AControl);
}

void TListBoxHotTrack::Clear()
{
    for (const auto &[control, events] : FItems)
        disconnect(control, &QObject::destroyed, this, nullptr);
    FItems.clear();
}

bool TListBoxHotTrack::IsRegistered(const QListWidget *AControl) const
{
    return FItems.count(AControl) != 0;
}

// --- TGridAutoWidth ---------------------------------------------------------------------------

namespace {
// The largest amount a merchant's prices and costs reach; its text sets a number column's
// narrowest width.
constexpr double KWidestAmount = 99999.99;
} // namespace

// The proportional widths of one grid, run after each of the grid's own resizes.
class TGridAutoWidthItem final : public QObject
{
public:
    TGridAutoWidthItem(TQelGrid *AControl, TLinkGridToDataSource *AGridDBLink)
        : FControl(AControl), FViewport(AControl->viewport()), FGridDBLink(AGridDBLink)
    {
        AControl->installEventFilter(this);
        // A vertical scroll bar that comes or goes with the rows narrows or widens the
        // viewport while the grid keeps its size.
        FViewport->installEventFilter(this);
    }
    // No destructor: Qt drops a deleted event filter by itself, and the grid may be half
    // destroyed when this item goes with it.

    void Resized()
    {
        // Setting column widths can bring further resizes, for instance when a scroll bar comes or
        // goes. CanUpdate turns those away while a share is running.
        if (!FOnResizeChange.CanUpdate() || !FControl || !FGridDBLink)
            return;
        const int width = FControl->viewport()->width();
        if (width <= 0)
            return;
        FOnResizeChange.DisableUpdate();
        struct TEnable
        {
            // Lifts the block however the method is left, by an exception too; otherwise later
            // resizes would be ignored.
            TSkipChange &Skip;
            ~TEnable() { Skip.EnableUpdate(); }
        } enable{FOnResizeChange};
        FSharedWidth = width;
        ShareWidth(float(width));
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() != QEvent::Resize)
            return false;
        if (AWatched == FViewport && FControl) {
            // The viewport already has its new size when the event comes. A change of height alone
            // matches FSharedWidth and starts no new share.
            if (FControl->viewport()->width() != FSharedWidth)
                Resized();
            return false;
        }
        if (AWatched != FControl)
            return false;
        // The grid lays out its viewport first, so Resized reads the final width. The cast is
        // needed because event() is protected in QWidget but public in QObject. Returning true
        // keeps Qt from delivering the resize twice.
        static_cast<QObject *>(FControl.data())->event(AEvent);
        Resized();
        return true;
    }

private:
    // The link columns' widths set the grid columns' widths, as each link column is tied to
    // the grid column of the same index.
    void ShareWidth(float AWidth)
    {
        // Works in two passes: each column aims at its proportional width within its limits, then
        // what the limits took or left is spread over the columns they did not touch. Three equal
        // columns in 900 pixels aim at 300 each. If one needs at least 360, the deficit is 300 -
        // 360 = -60, and the other two go down by 30 to 270, which makes 900 again.
        const auto &columns = FGridDBLink->Columns();
        const int total = SumColumnDefWidths(FGridDBLink);
        if (columns.empty() || total <= 0)
            return;
        KeepContentsWhole();
        std::vector<bool> fixed(columns.size(), false);
        double deficit = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            // In single precision, as the clamp works: a width within the bounds comes back
            // exactly, so only a clamped column counts as fixed.
            const float target =
                float(ColumnWidthPercent(columns[i].get(), float(total)) * AWidth / 100);
            const float clamped = ClampColumnWidth(columns[i].get(), target);
            SetClampedColumnWidth(columns[i].get(), target);
            deficit += double(target) - double(clamped);
            fixed[i] = target != clamped;
        }
        const auto open = std::count(fixed.begin(), fixed.end(), false);
        // Clamps in opposite directions can cancel out, such as +40 and -40, and the row is then
        // full already. With no open column the division below would be by zero.
        if (std::abs(deficit) < 1e-6 || open == 0)
            return;
        // Rounded up to whole pixels, but not for the noise of the percentages (a third of
        // 900 is not always 300 exactly), which would cost a pixel more than there is.
        const double share = std::ceil(std::round(deficit * 1e6) / 1e6) / double(open);
        for (size_t i = 0; i < columns.size(); ++i)
            if (!fixed[i])
                InflateColumnWidth(columns[i].get(), float(share));
    }

    // A narrow grid shrinks its columns, but none below what its caption needs, nor below the
    // widest amount its cells write.
    void KeepContentsWhole()
    {
        auto *header = qobject_cast<TGridHeader *>(FControl->horizontalHeader());
        if (!header)
            return;
        const auto &columns = FGridDBLink->Columns();
        // The old minimum takes part in the maximum, so it can grow but not shrink: 40 declared,
        // 72 for the caption and 65 for the amount give 72. Columns of another type keep their
        // limits.
        for (size_t i = 0; i < columns.size(); ++i)
            if (auto *column = dynamic_cast<TQelLinkGridToDataSourceColumn *>(columns[i].get()))
                column->MinWidth = std::max(
                    {column->MinWidth, header->CaptionWidth(int(i)), AmountWidth(*column)});
    }

    // What a cell needs for the widest amount of its field's display form (none for a field
    // shown as it is): the text, the style's margins round a cell's text and the grid line.
    int AmountWidth(const TLinkGridToDataSourceColumn &AColumn) const
    {
        TQelDataSet *data = FGridDBLink->DataSource();
        const TQelField *field = data ? data->FindField(AColumn.MemberName) : nullptr;
        // Zero puts no demand on the width, as the caller takes a maximum. An amount says nothing
        // about the length of a date's text.
        if (!field || !field->HasDisplayForm() || field->DataType() == TFieldType::ftDateTime)
            return 0;
        // The style keeps one pixel more than the focus frame margin on each side. With a margin
        // of 2 and a text of 60 pixels that makes 60 + 2 * 3 + 1 = 67, the last pixel being the
        // grid line.
        const int textMargin =
            FControl->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FControl) + 1;
        return FControl->fontMetrics().horizontalAdvance(field->DisplayText(KWidestAmount)) +
               2 * textMargin + 1;
    }

    QPointer<TQelGrid> FControl;
    QPointer<QWidget> FViewport;
    QPointer<TLinkGridToDataSource> FGridDBLink;
    TSkipChange FOnResizeChange;
    int FSharedWidth = -1;
};

TGridAutoWidth::TGridAutoWidth() = default;
TGridAutoWidth::~TGridAutoWidth() = default;

TGridAutoWidth &TGridAutoWidth::Instance()
{
    static TGridAutoWidth instance;
    return instance;
}

void TGridAutoWidth::Add(TQelGrid *AGrid, TLinkGridToDataSource *AGridDBLink)
{
    if (!AGrid || IsRegistered(AGrid))
        return;
    FItems[AGrid] = std::make_unique<TGridAutoWidthItem>(AGrid, AGridDBLink);
    connect(AGrid, &QObject::destroyed, this, [this, AGrid] { FItems.erase(AGrid); });
}

void TGridAutoWidth::Apply(TQelGrid *AGrid)
{
    // Goes past the comparison with FSharedWidth, because the viewport may be as wide as before
    // while the columns were reset.
    if (const auto found = FItems.find(AGrid); found != FItems.end())
        found->second->Resized();
}

void TGridAutoWidth::Remove(TQelGrid *AGrid)
{
    if (!AGrid)
        return;
    disconnect(AGrid, &QObject::destroyed, this, nullptr);
    FItems.erase(AGrid);
}

void TGridAutoWidth::Clear()
{
    for (const auto &[grid, item] : FItems)
        disconnect(grid, &QObject::destroyed, this, nullptr);
    FItems.clear();
}

bool TGridAutoWidth::IsRegistered(const TQelGrid *AGrid) const
{
    return FItems.count(AGrid) != 0;
}

// --- TQelMultiView ----------------------------------------------------------------------------

void TQelMultiViewPresentation::Open()
{
    // Set before Layout, which reads it to place the detail. raise() matters where the drawer and
    // the detail overlap.
    FMultiView->FShowed = true;
    FMultiView->FMaster->show();
    FMultiView->FMaster->raise();
    FMultiView->Layout();
}

void TQelMultiViewPresentation::Close()
{
    FMultiView->FShowed = false;
    FMultiView->FMaster->hide();
    FMultiView->Layout();
}

void TQelMultiViewDrawerPushingPresentation::Open()
{
    TQelMultiViewPresentation::Open();
}

void TQelMultiViewDrawerPushingPresentation::Close()
{
    TQelMultiViewPresentation::Close();
}

void TQelMultiViewDrawerOverlapPresentation::Open()
{
    // Leaving early keeps FShowed false, so the next ShowMaster tries again. isHidden() is the
    // multi-view's own flag: a hidden parent alone does not stop the drawer.
    if (FMultiView->isHidden())
        return;
    TQelMultiViewPresentation::Open();
}

TQelMultiView::TQelMultiView(QWidget *AParent) : QWidget(AParent)
{
    FDetail = new QWidget(this);
    FDetail->setObjectName(QStringLiteral("detail"));
    FMaster = new QWidget(this);
    FMaster->setObjectName(QStringLiteral("master"));
    FMaster->setAttribute(Qt::WA_StyledBackground);
    FMaster->hide();
    // Has to match the initial FMode, because SetMode returns early for the mode already set.
    FPresentation = std::make_unique<TQelMultiViewDrawerPushingPresentation>(this);
}

TQelMultiView::~TQelMultiView()
{
    qel::MarkDestroying(this);
}

void TQelMultiView::SetMode(TDrawerMode AValue)
{
    if (FMode == AValue)
        return;
    FMode = AValue;
    // This destroys the old presentation, so a pointer got from Presentation() earlier is no
    // longer valid. An open drawer stays open.
    if (FMode == TDrawerMode::Overlap)
        FPresentation = std::make_unique<TQelMultiViewDrawerOverlapPresentation>(this);
    else
        FPresentation = std::make_unique<TQelMultiViewDrawerPushingPresentation>(this);
    Layout();
}

void TQelMultiView::SetMasterWidth(int AValue)
{
    FMasterWidth = std::max(0, AValue);
    Layout();
}

void TQelMultiView::ShowMaster()
{
    if (!FShowed)
        FPresentation->Open();
}

void TQelMultiView::HideMaster()
{
    if (FShowed)
        FPresentation->Close();
}

void TQelMultiView::CallMasterButtonClick()
{
    if (FShowed)
        HideMaster();
    else
        ShowMaster();
}

void TQelMultiView::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    Layout();
}

// No QLayout manages the panels, so changes of size, mode, drawer width or state end here. In a
// view 1000 wide with a drawer of 250, an open pushing drawer puts the detail at 250 with width
// 750; otherwise it has 0 and 1000. In a view narrower than the drawer the pushed detail's width
// stops at 0.
void TQelMultiView::Layout()
{
    FMaster->setGeometry(0, 0, FMasterWidth, height());
    const bool pushed = FShowed && FMode == TDrawerMode::Push;
    const int left = pushed ? FMasterWidth : 0;
    FDetail->setGeometry(left, 0, std::max(0, width() - left), height());
}
