/*
 * Draws and runs the styled header of a grid: captions, sort marks, the column menu's buttons and
 * a row of filter cells. The presentation object is told of changes by key, stores them, and works
 * with the header, which asks it back for the sort column, the left visible column and the filter
 * cells. RebuildHeader matches the cells to the sections and must run after the columns change; it
 * ends in ApplyItemStyles, which renews the marks and calls PlaceChildren. PlaceChildren also runs
 * on resize, scroll and column moves, since no layout places the buttons and cells.
 */
#include "Qel.FMX.Grid.Style.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.h"

// Lower bound of the default row height. A grid that has already cached its height does not take
// up a later change until that cache is cleared.
int GridMinRowHeight = 21;

namespace qel {
int DefaultGridRowHeight(float ATextHeight, float AMaxVertMargins, int AMinHeight)
{
    const float margins = std::max(AMaxVertMargins, 6.0f);
    return std::max(static_cast<int>(std::ceil(ATextHeight + margins)), AMinHeight);
}

int GridRowHeight(float AModelRowHeight, int ADefaultHeight)
{
    const int own = static_cast<int>(std::ceil(AModelRowHeight));
    return own != 0 ? own : ADefaultHeight;
}

// Rounding down keeps the columns from being wider together than the room: 500 less a bar of 17,
// shared by 4 items, gives 120 each and leaves 3 pixels over. The result is 0 without items and
// can be negative when the bar is wider than the header, so the caller must check it.
int AutoColumnWidth(int AHeaderWidth, int AScrollBarWidth, int AItemCount)
{
    if (AItemCount <= 0)
        return 0;
    return static_cast<int>(std::floor(double(AHeaderWidth - AScrollBarWidth) / AItemCount));
}
} // namespace qel

namespace {
constexpr int FilterRowHeight = 30;
// The room kept for the button is this plus 4, that is 2 pixels on either side. CaptionWidth,
// paintSection and PlaceChildren each reckon with the same 26 pixels and have to stay in
// agreement.
constexpr int MenuButtonSize = 22;

QToolButton *MenuButton(QWidget *AParent)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(QStringLiteral("menu_btn"));
    button->setText(QStringLiteral("\u2630"));
    button->setToolTip(QCoreApplication::translate("TStyledGrid", "Columns"));
    button->setCursor(Qt::ArrowCursor);
    button->setAutoRaise(true);
    // A mouse control of the header: Tab leaving the grid goes past it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(MenuButtonSize, MenuButtonSize);
    button->hide();
    return button;
}
} // namespace

// ---- filter item ----

TGridHeaderFilterItem::TGridHeaderFilterItem(TStyledGrid *AGrid, QWidget *AParent)
    : QWidget(AParent), FGrid(AGrid)
{
    qel::SetStyleLookup(this, QStringLiteral("grid.filteritemstyle"));
}

// Makes the editor on first need: when the cell is first shown or when a caller asks for the
// editor or its clear button. Further calls return at once, so the signals are connected a single
// time.
void TGridHeaderFilterItem::MakeEdit()
{
    if (FEdit)
        return;
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("edit"));
    FClear = new QToolButton(FEdit);
    FClear->setObjectName(QStringLiteral("clearbutton"));
    FClear->setText(QStringLiteral("\u00d7"));
    FClear->setCursor(Qt::ArrowCursor);
    FClear->setAutoRaise(true);
    FClear->hide();
    // Every keystroke is a change, not only leaving the edit.
    connect(FEdit, &QLineEdit::textChanged, this, &TGridHeaderFilterItem::TextChanged);
    connect(FClear, &QToolButton::clicked, FEdit, &QLineEdit::clear);
    // PlaceEdit positions the clear button too, so both must exist by now.
    PlaceEdit();
    // Made after the cell was shown, it is not shown with it.
    FEdit->show();
}

QLineEdit *TGridHeaderFilterItem::Edit()
{
    MakeEdit();
    return FEdit;
}

QToolButton *TGridHeaderFilterItem::ClearButton()
{
    MakeEdit();
    return FClear;
}

QString TGridHeaderFilterItem::TextFilter() const
{
    // Reading the filter does not make the editor; a cell that has none yet counts as an empty
    // filter.
    return FEdit ? FEdit->text() : QString();
}

void TGridHeaderFilterItem::SetTextFilter(const QString &AValue)
{
    // This takes the same path as typing: a text that differs from the old one reaches TextChanged
    // and so the filter handler, while an equal text causes no call.
    Edit()->setText(AValue);
}

void TGridHeaderFilterItem::TextChanged()
{
    if (FGrid)
        FGrid->DoFilterChanged(FColumn);
    FClear->setVisible(!FEdit->text().isEmpty());
}

void TGridHeaderFilterItem::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    PlaceEdit();
}

void TGridHeaderFilterItem::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    MakeEdit();
}

void TGridHeaderFilterItem::PlaceEdit()
{
    if (!FEdit)
        return;
    FEdit->setGeometry(rect().adjusted(2, 2, -2, -2));
    // The button is a square 6 pixels lower than the editor, but at least 10. A cell of 100x30
    // gives an editor of 96x26 and a button of 20x20 at (73, 3).
    const int side = std::max(FEdit->height() - 6, 10);
    FClear->setGeometry(FEdit->width() - side - 3, (FEdit->height() - side) / 2, side, side);
}

// ---- header ----

TGridHeader::TGridHeader(TStyledGrid *APresentation, QWidget *AParent)
    : QHeaderView(Qt::Horizontal, AParent), FPresentation(APresentation)
{
    qel::SetStyleLookup(this, QStringLiteral("headeritemstyle"));
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FItemMenu = MenuButton(this);
    FTrailingMenu = MenuButton(this);
    FFilterRow = new QWidget(this);
    FFilterRow->setObjectName(QStringLiteral("header_filter"));
    FFilterRow->hide();
    // Both buttons open the same column list, and passing the clicked one puts the list under it.
    for (QToolButton *button : {FItemMenu, FTrailingMenu})
        connect(button, &QToolButton::clicked, this,
                [this, button] { FPresentation->ConfigureColumns(button); });
}

int TGridHeader::ItemHeight() const
{
    return ContentsHint().height();
}

// Returns the height and width of the captions alone, without the filter row. The measured size is
// kept until a caption or its visibility changes, or changeEvent clears it; painting asks for it
// for each section, so measuring each time would be costly.
QSize TGridHeader::ContentsHint() const
{
    QStringList captions = MeasuredCaptions();
    if (!FContentsHint.isValid() || captions != FContentsCaptions) {
        FContentsHint = QHeaderView::sizeHint();
        FContentsCaptions = std::move(captions);
    }
    return FContentsHint;
}

// What Qt measures the items by: the caption of each item shown, a hidden one as a null text.
QStringList TGridHeader::MeasuredCaptions() const
{
    QStringList captions;
    if (!model())
        return captions;
    captions.reserve(count());
    for (int i = 0; i < count(); ++i)
        captions.append(isSectionHidden(i) ? QString()
                                           : model()->headerData(i, orientation()).toString());
    return captions;
}

void TGridHeader::changeEvent(QEvent *AEvent)
{
    // The kept size is cleared before the base class handles the event, so a size hint asked for
    // meanwhile is measured with the new font or style.
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange)
        FContentsHint = QSize();
    QHeaderView::changeEvent(AEvent);
}

int TGridHeader::CaptionWidth(int ALogicalIndex) const
{
    if (!model() || model()->headerData(ALogicalIndex, orientation()).toString().isEmpty())
        return 0;
    // The style's measure keeps its margin on both sides of the text, and takes the text in
    // bold; the drawn caption needs only the padding, in the header's own weight.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QString caption = model()->headerData(ALogicalIndex, orientation()).toString();
    QFont bold = font();
    bold.setBold(true);
    // With a measured width of 80, a margin of 4, and a caption of 60 in bold and 55 in the
    // header's weight, the result is 80 - 8 - 60 + 55 = 67.
    int width = sectionSizeFromContents(ALogicalIndex).width() - 2 * margin -
                QFontMetrics(bold).horizontalAdvance(caption) +
                fontMetrics().horizontalAdvance(caption);
    // The left visible column also holds the menu button, which makes the 67 above 93. Which
    // column that is changes with scrolling, so the result holds for the current scroll position.
    if (ALogicalIndex == FPresentation->LeftVisibleColumn())
        width += MenuButtonSize + 4;
    return width;
}

QSize TGridHeader::sizeHint() const
{
    QSize size = ContentsHint();
    if (FPresentation->FilterRowVisible())
        size.rheight() += FilterRowHeight;
    return size;
}

char TGridHeader::SortMark(int ALogicalIndex) const
{
    // The marks are sized in ApplyItemStyles, so a section added since then has no entry yet and
    // shows no mark.
    return ALogicalIndex >= 0 && ALogicalIndex < int(FSortMarks.size()) ? FSortMarks[ALogicalIndex]
                                                                        : 0;
}

void TGridHeader::ApplyItemStyles()
{
    const TQelGridModel *model = FPresentation->Grid()->Model();
    if (!model)
        return;
    // Starting again from 0 removes the mark of the column sorted before. The marks go by logical
    // index, which is also the column's index in the model, so moving a column does not disturb
    // them.
    FSortMarks.assign(std::max(count(), 0), 0);
    const QString &sortColumn = FPresentation->SortColumn();
    for (int i = 0; i < int(FSortMarks.size()); ++i) {
        const TQelGridColumn *column = model->Column(i);
        // An empty tag never matches, not even an empty sort column.
        if (column && !column->TagString().isEmpty() && column->TagString() == sortColumn)
            FSortMarks[i] = FPresentation->SortDescending() ? 'D' : 'A';
    }
    PlaceChildren();
    viewport()->update();
}

// Puts the buttons and filter cells where the sections now are. It has to follow each change of
// section position, size or scroll offset, since the children do not move with the sections by
// themselves.
void TGridHeader::PlaceChildren()
{
    const int itemHeight = ItemHeight();
    const int buttonY = (itemHeight - MenuButtonSize) / 2;
    // LeftVisibleColumn returns the section count when it finds none, which the comparison below
    // takes as no place for the button.
    const int left = FPresentation->LeftVisibleColumn();
    if (left < count()) {
        // A section scrolled partly out starts at a negative position; at -40 the button still
        // stands at 2, inside the visible part.
        FItemMenu->move(std::max(sectionViewportPosition(left), 0) + 2, buttonY);
        FItemMenu->show();
    } else {
        FItemMenu->hide();
    }
    // The trailing item is the space after the last column.
    const int end = length() - offset();
    const bool trailingRoom = end + MenuButtonSize + 4 <= width();
    // With columns ending at 350 in a header 380 wide, 350 + 26 fits and the button stands at 356.
    // Without columns it shows regardless of the room, so the menu button does not vanish with
    // them.
    FTrailingMenu->move(width() - MenuButtonSize - 2, buttonY);
    FTrailingMenu->setVisible(trailingRoom || count() == 0);

    const bool rowShown = FPresentation->FilterRowVisible();
    FFilterRow->setVisible(rowShown);
    // The row starts at the header's left edge, so section positions serve unchanged as positions
    // of the cells inside it.
    FFilterRow->setGeometry(0, itemHeight, width(), FilterRowHeight);
    for (int i = 0; i < FPresentation->FilterItemCount(); ++i) {
        TGridHeaderFilterItem *item = FPresentation->GetHeaderFilterItem(i);
        item->setGeometry(sectionViewportPosition(i), 0, sectionSize(i), FilterRowHeight);
        // Showing an item styles it: the items of a hidden row show with the row, unless
        // hidden on their own before.
        if (isSectionHidden(i))
            item->hide();
        else if (rowShown || item->testAttribute(Qt::WA_WState_ExplicitShowHide))
            item->show();
    }
}

// Draws a section in the upper part of its rectangle. Where the menu button covers the start, the
// base class paints the section without its text, and the caption is then drawn separately to the
// right of the button; the sort mark comes last, on top.
void TGridHeader::paintSection(QPainter *APainter, const QRect &ARect, int ALogicalIndex) const
{
    // The items take the upper part; the filter row lies under them.
    QRect itemRect = ARect;
    itemRect.setHeight(ItemHeight());
    // The left item's menu button sits over the start of its section: the caption goes after it.
    const bool besideMenu = ALogicalIndex == FPresentation->LeftVisibleColumn() &&
                            FItemMenu->isVisibleTo(this) &&
                            !model()->headerData(ALogicalIndex, orientation()).toString().isEmpty();
    // The base leaves the painter clipped; the mark is drawn with a state of its own.
    APainter->save();
    // initStyleOptionForIndex reads this field while the base class paints and clears the text of
    // that section. It must be back at -1 before the options are filled again below, or the
    // caption would be missing there too.
    FCaptionHidden = besideMenu ? ALogicalIndex : -1;
    QHeaderView::paintSection(APainter, itemRect, ALogicalIndex);
    FCaptionHidden = -1;
    APainter->restore();
    if (besideMenu) {
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, ALogicalIndex);
        // The label starts 26 pixels in, past the button, while the clip stays at the whole
        // section.
        option.rect = itemRect.adjusted(MenuButtonSize + 4, 0, 0, 0);
        APainter->save();
        APainter->setClipRect(itemRect);
        style()->drawControl(QStyle::CE_HeaderLabel, &option, APainter, this);
        APainter->restore();
    }
    const char mark = SortMark(ALogicalIndex);
    if (!mark)
        return;
    APainter->save();
    APainter->setClipRect(itemRect);
    APainter->setRenderHint(QPainter::Antialiasing);
    // A small mark at the section's right end, in its padding, clear of the caption.
    const QPointF c(itemRect.right() - 3.5, itemRect.center().y() + 0.5);
    QPainterPath path;
    // The mark points up for ascending and down for descending order. In a section whose last
    // pixel is 99, its centre is at 95.5 and it spans 92.5 to 98.5.
    if (mark == 'A') {
        path.moveTo(c.x() - 3, c.y() + 2);
        path.lineTo(c.x() + 3, c.y() + 2);
        path.lineTo(c.x(), c.y() - 2);
    } else {
        path.moveTo(c.x() - 3, c.y() - 2);
        path.lineTo(c.x() + 3, c.y() - 2);
        path.lineTo(c.x(), c.y() + 2);
    }
    path.closeSubpath();
    APainter->setPen(Qt::NoPen);
    APainter->setBrush(QColor(0x1e, 0x8e, 0x5a));
    APainter->drawPath(path);
    APainter->restore();
}

void TGridHeader::initStyleOptionForIndex(QStyleOptionHeader *AOption, int ALogicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(AOption, ALogicalIndex);
    // This matches while paintSection holds the index; the resting value of -1 belongs to no
    // section.
    if (ALogicalIndex == FCaptionHidden)
        AOption->text.clear();
}

void TGridHeader::resizeEvent(QResizeEvent *AEvent)
{
    QHeaderView::resizeEvent(AEvent);
    PlaceChildren();
}

void TGridHeader::scrollContentsBy(int ADx, int ADy)
{
    QHeaderView::scrollContentsBy(ADx, ADy);
    PlaceChildren();
}

// ---- presentation ----

TStyledGrid::TStyledGrid(TQelGrid *AGrid) : QObject(AGrid), FGrid(AGrid)
{
    // The header's events call back into this object, which reads FHeader, so the field is filled
    // before the grid takes the header over.
    FHeader = new TGridHeader(this, AGrid);
    AGrid->setHorizontalHeader(FHeader);
    connect(FHeader, &QHeaderView::sectionResized, this, &TStyledGrid::ColumnResized);
    connect(FHeader, &QHeaderView::sectionMoved, this, [this] { FHeader->PlaceChildren(); });
    connect(FHeader, &QHeaderView::geometriesChanged, this, [this] { FHeader->PlaceChildren(); });
}

TStyledGrid::~TStyledGrid() = default;

void TStyledGrid::StyleDataChanged(const QString &AKey, const QVariant &AValue)
{
    // The two sort keys are stored without a repaint; the marks follow when ApplyItemStyles runs
    // next.
    if (AKey == QLatin1String("sort_column")) {
        FSortCol = AValue.toString();
    } else if (AKey == QLatin1String("sort_order")) {
        FSortOrder = AValue.toBool();
    } else if (AKey == QLatin1String("OnFilterChanged")) {
        FFilterChanged = AValue.value<TGridNotifyEvent>();
        FHeader->updateGeometry();
        // The view takes the header's new height at its next layout.
        FGrid->updateGeometry();
        // updateGeometries is a protected slot, hence the call by name. It runs directly, so the
        // header has its new height before its children are placed.
        QMetaObject::invokeMethod(FGrid, "updateGeometries", Qt::DirectConnection);
        FHeader->PlaceChildren();
    }
}

void TStyledGrid::ModelDataChanged(const QString &AKey, const QVariant &AValue)
{
    if (AKey == QLatin1String("autowidth")) {
        // Sharing out the width happens once, when the key arrives as true; false leaves the
        // widths as they are.
        if (AValue.toBool())
            ApplyAutoWidth();
    } else if (AKey == QLatin1String("on_column_resize")) {
        // A value of another type, an empty one included, takes the handler away.
        FOnColumnResize = AValue.metaType() == QMetaType::fromType<TColumnResizeEvent>()
                              ? AValue.value<TColumnResizeEvent>()
                              : TColumnResizeEvent();
    }
}

// Hiding a section reports a new size of 0. That is not stored, so the column keeps the width it
// had, but the resize handler is still called with 0.
void TStyledGrid::ColumnResized(int ALogicalIndex, int, int ANewSize)
{
    TQelGridModel *model = FGrid->Model();
    TQelGridColumn *column = model ? model->Column(ALogicalIndex) : nullptr;
    // The column's width is its header item's width.
    if (column && ANewSize > 0)
        column->SetWidth(ANewSize);
    if (column && FOnColumnResize)
        FOnColumnResize(column, float(ANewSize));
    FHeader->PlaceChildren();
}

void TStyledGrid::DoFilterChanged(TQelGridColumn *)
{
    // The handler receives the presentation and not the column, so it has to read the filter cells
    // itself to learn what changed.
    if (FFilterChanged)
        FFilterChanged(this);
}

// Goes through the sections in the order shown and returns the logical index of the first one not
// hidden whose right end is at 0 or beyond. With widths 100 and 80 scrolled by 120, the right ends
// are at -20 and 60, so the second is found. Without a match it returns the section count, which
// is no valid index.
int TStyledGrid::LeftVisibleColumn() const
{
    const int count = FHeader->count();
    for (int visual = 0; visual < count; ++visual) {
        const int logical = FHeader->logicalIndex(visual);
        if (FHeader->isSectionHidden(logical))
            continue;
        if (FHeader->sectionViewportPosition(logical) + FHeader->sectionSize(logical) >= 0)
            return logical;
    }
    return count;
}

TGridHeaderFilterItem *TStyledGrid::GetHeaderFilterItem(int AIndex) const
{
    return AIndex >= 0 && AIndex < FilterItemCount() ? FFilterItems[AIndex] : nullptr;
}

void TStyledGrid::RebuildHeader()
{
    const TQelGridModel *model = FGrid->Model();
    if (!model)
        return;
    const int count = FHeader->count();
    // Surplus cells go from the end and missing ones are added there, so the others are not made
    // anew. Deleting a cell also takes it out of the filter row, its parent.
    while (FilterItemCount() > count) {
        delete FFilterItems.back();
        FFilterItems.pop_back();
    }
    while (FilterItemCount() < count)
        FFilterItems.push_back(new TGridHeaderFilterItem(this, FHeader->FilterRow()));
    // Cells are tied to columns by index, so each is given its column again in case the model now
    // has another one there.
    for (int i = 0; i < count; ++i)
        FFilterItems[i]->SetColumn(model->Column(i));
    FHeader->ApplyItemStyles();
}

void TStyledGrid::ApplyAutoWidth()
{
    int items = 0;
    for (int i = 0; i < FHeader->count(); ++i)
        items += FHeader->isSectionHidden(i) ? 0 : 1;
    const QScrollBar *bar = FGrid->verticalScrollBar();
    const int barWidth = bar->isVisible() ? bar->width() : 0;
    // The viewport does not include a visible scroll bar, so its width is added here and taken off
    // again in AutoColumnWidth. The columns therefore share the viewport's own width.
    const int width = qel::AutoColumnWidth(FGrid->viewport()->width() + barWidth, barWidth, items);
    if (width <= 0)
        return;
    // Each resize passes through ColumnResized, which writes the width to the column and calls the
    // resize handler.
    for (int i = 0; i < FHeader->count(); ++i)
        if (!FHeader->isSectionHidden(i))
            FHeader->resizeSection(i, width);
}

int TStyledGrid::DefaultRowHeight()
{
    // The height is worked out once. A font or cell margin changed afterwards has no effect here
    // while the cached value is above 0.
    if (FDefaultRowHeight > 0)
        return FDefaultRowHeight;
    const QFontMetricsF metrics(FGrid->font());
    const float text = float(metrics.size(Qt::TextSingleLine, QStringLiteral("p|bl")).height());
    float margins = 0;
    // Without a model the margins are unknown, so the minimum is returned but not cached, and a
    // later call can still work out the real height.
    if (!FGrid->Model())
        return GridMinRowHeight;
    for (const TQelGridColumn *column : FGrid->Model()->Columns())
        margins =
            std::max(margins, float(column->CellMargins().top() + column->CellMargins().bottom()));
    FDefaultRowHeight = qel::DefaultGridRowHeight(text, margins, GridMinRowHeight);
    return FDefaultRowHeight;
}

namespace {
constexpr int KConfigPopupWidth = 180;

// The pop-up as tall as its entries (no blank below the last one) and wide enough for the
// longest caption.
void FitToEntries(QFrame *APopup, QListWidget *AList)
{
    // The style can change fonts and frame widths, so both widgets are polished before their sizes
    // are asked for.
    APopup->ensurePolished();
    AList->ensurePolished();
    int height = 0;
    for (int row = 0; row < AList->count(); ++row)
        height += AList->sizeHintForRow(row);
    const QMargins margins = APopup->layout()->contentsMargins();
    // Both frames count on two sides. Five rows of 20 with margins of 1 and two frames of 1 give
    // 100 + 2 + 4 = 106 pixels of height.
    const int frame = 2 * (AList->frameWidth() + APopup->frameWidth());
    const int width = AList->sizeHintForColumn(0) + margins.left() + margins.right() + frame;
    APopup->resize(std::max(KConfigPopupWidth, width),
                   height + margins.top() + margins.bottom() + frame);
}
} // namespace

void TStyledGrid::ConfigureColumns(QWidget *APlacementTarget)
{
    if (!FGrid->Model())
        return;
    auto *popup =
        FGrid->findChild<QFrame *>(QStringLiteral("ConfigColumns"), Qt::FindDirectChildrenOnly);
    QListWidget *list =
        popup ? popup->findChild<QListWidget *>(QStringLiteral("ListColumns")) : nullptr;
    // The pop-up is kept as a child of the grid and reused. One found without its list is deleted
    // and built again; deleting a null pointer does nothing.
    if (!popup || !list) {
        delete popup;
        popup = new QFrame(FGrid, Qt::Popup);
        popup->setObjectName(QStringLiteral("ConfigColumns"));
        // A top-level frame draws its style's background and border only when asked to.
        popup->setAttribute(Qt::WA_StyledBackground);
        qel::SetStyleLookup(popup, QStringLiteral("grid.config.popupstyle"));
        popup->resize(KConfigPopupWidth, 200);
        auto *layout = new QVBoxLayout(popup);
        layout->setContentsMargins(1, 1, 1, 1);
        list = new QListWidget(popup);
        list->setObjectName(QStringLiteral("ListColumns"));
        // Every entry shows: the pop-up is as big as they are, so nothing scrolls.
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setMinimumSize(1, 1);
        layout->addWidget(list);
        // The handler is connected once for each pop-up built and reads the model at the time of
        // the tick, so it still works after the grid has been given another model.
        connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *AItem) {
            const int index = AItem->data(Qt::UserRole).toInt();
            if (TQelGridColumn *column = FGrid->Model()->Column(index))
                column->SetVisible(AItem->checkState() == Qt::Checked);
        });
    }
    // Refilled, never appended to.
    const QSignalBlocker blocker(list);
    list->clear();
    const TQelGridModel *model = FGrid->Model();
    // In the order the merchant sees (columns moved by their header keep their model index).
    for (int visual = 0; visual < model->ColumnCount(); ++visual) {
        // While header and model disagree on the number of columns, the header's order cannot be
        // mapped to the model, so the model's order is used.
        const int i =
            FHeader->count() == model->ColumnCount() ? FHeader->logicalIndex(visual) : visual;
        const TQelGridColumn *column = model->Column(i);
        // A column without a caption (the ticks, the pictures) would be an entry without text.
        if (!column || column->Header().trimmed().isEmpty())
            continue;
        auto *item = new QListWidgetItem(column->Header(), list);
        // Skipped columns make list rows and model indexes differ, so the entry carries the model
        // index that the tick handler needs.
        item->setData(Qt::UserRole, i);
        // A column that is not enabled is still listed, but without the enabled flag the user
        // cannot change its tick.
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        if (column->Enabled())
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        // Setting the tick changes the item; the signal blocker above keeps that from reaching the
        // tick handler while the list is filled.
        item->setCheckState(column->Visible() ? Qt::Checked : Qt::Unchecked);
    }
    // The size depends on the entries, so this must follow the filling.
    FitToEntries(popup, list);
    // The pop-up opens at the lower left corner of its target; without one it opens below the
    // grid.
    const QWidget *target = APlacementTarget ? APlacementTarget : FGrid;
    popup->move(target->mapToGlobal(QPoint(0, target->height())));
    popup->show();
}
