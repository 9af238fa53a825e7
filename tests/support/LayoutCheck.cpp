/*
 * Walks the visible widgets of a window and returns one line of text for each layout fault found,
 * such as cut text, a widget outside its parent, a blank band or a button that draws nothing.
 * LayoutFaults reads the style names from the program's style sheet, gathers the widgets and hands
 * each one that is not covered to CheckWidget, which picks the checks by widget class; a check of
 * the window's background comes last. The size checks compare what Qt or the style asks for with
 * what the widget got. The window has to be visible beforehand, because hidden widgets are passed
 * over and would give an empty list.
 */
#include "LayoutCheck.h"

#include <algorithm>
#include <set>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

namespace qel::test {
namespace {
// Qt keeps these measures protected; a pointer to the member is the lawful way to them.
struct THeaderAccess : QHeaderView
{
    static QSize SectionContents(const QHeaderView *AHeader, int ALogical)
    {
        // The pointer has the type of the base class's member, so it works on a header that is no
        // THeaderAccess, and being a virtual call it still reaches an override.
        return (AHeader->*&THeaderAccess::sectionSizeFromContents)(ALogical);
    }
};

struct TTabBarAccess : QTabBar
{
    static QSize TabSize(const QTabBar *ABar, int AIndex)
    {
        return (ABar->*&TTabBarAccess::tabSizeHint)(AIndex);
    }
};

struct TPushButtonAccess : QPushButton
{
    static void Init(const QPushButton *AButton, QStyleOptionButton *AOption)
    {
        (AButton->*&TPushButtonAccess::initStyleOption)(AOption);
    }
};

struct TToolButtonAccess : QToolButton
{
    static void Init(const QToolButton *AButton, QStyleOptionToolButton *AOption)
    {
        (AButton->*&TToolButtonAccess::initStyleOption)(AOption);
    }
};

struct TTableViewAccess : QTableView
{
    static void Init(const QTableView *AView, QStyleOptionViewItem *AOption)
    {
        (AView->*&TTableViewAccess::initViewItemOption)(AOption);
    }
};

// Names a widget for a fault line. An unnamed label inside "pSide" gives "pSide/<unnamed>
// (QLabel)"; with no named parent at all, only the class in brackets is left to go by.
QString Describe(const QWidget *AWidget)
{
    QString name = AWidget->objectName();
    // An unnamed widget is found by its named parent.
    if (name.isEmpty())
        for (const QWidget *p = AWidget->parentWidget(); p; p = p->parentWidget())
            if (!p->objectName().isEmpty()) {
                name = p->objectName() + QStringLiteral("/<unnamed>");
                break;
            }
    return QStringLiteral("%1 (%2)").arg(name,
                                         QString::fromLatin1(AWidget->metaObject()->className()));
}

// The text as drawn: a single "&" marks a mnemonic, "&&" shows one "&".
QSize TextSize(const QFontMetrics &AMetrics, const QString &AText)
{
    // Line breaks count, since Qt::TextSingleLine is not passed: a caption of two lines is
    // measured with the height of both.
    return AMetrics.size(Qt::TextShowMnemonic, AText);
}

// A large contents size: what a style adds to it is the frame, border and padding, never
// a minimum size the style would impose on small contents.
constexpr int ProbeSide = 500;

// Finds what the style adds around a button's contents by asking for the size of a 500x500 probe
// and taking the probe off again. If the style answers 516x510, the frame is 16x10.
QSize ButtonFrame(const QAbstractButton *AButton)
{
    // The icon buttons Qt puts into edits paint their icon over their whole area themselves.
    if (AButton->inherits("QLineEditIconButton"))
        return QSize(0, 0);
    const QSize probe(ProbeSide, ProbeSide);
    if (const auto *push = qobject_cast<const QPushButton *>(AButton)) {
        QStyleOptionButton option;
        TPushButtonAccess::Init(push, &option);
        // Text and icon are taken out of the option so that nothing a style adds on their account
        // is counted as frame.
        option.text.clear();
        option.icon = QIcon();
        return push->style()->sizeFromContents(QStyle::CT_PushButton, &option, probe, push) - probe;
    }
    if (const auto *tool = qobject_cast<const QToolButton *>(AButton)) {
        QStyleOptionToolButton option;
        TToolButtonAccess::Init(tool, &option);
        option.text.clear();
        option.icon = QIcon();
        // Without this flag, room that a style sets aside for a separate menu part does not count
        // as frame.
        option.features &= ~QStyleOptionToolButton::MenuButtonPopup;
        return tool->style()->sizeFromContents(QStyle::CT_ToolButton, &option, probe, tool) - probe;
    }
    return QSize();
}

// What a push or tool button shows: its text and its icon (or arrow) side by side, or the
// icon alone.
QSize ButtonContentsNeed(const QAbstractButton *AButton, bool &AHasIcon)
{
    const auto *tool = qobject_cast<const QToolButton *>(AButton);
    // A push button has no such setting and is measured as text beside icon.
    const Qt::ToolButtonStyle style = tool ? tool->toolButtonStyle() : Qt::ToolButtonTextBesideIcon;
    AHasIcon = !AButton->icon().isNull() || (tool && tool->arrowType() != Qt::NoArrow);
    const bool showIcon = AHasIcon && style != Qt::ToolButtonTextOnly;
    const bool showText = !AButton->text().isEmpty() && (!tool || style != Qt::ToolButtonIconOnly);
    // A tool button without an icon shows its text whatever its style.
    const QSize text = showText || (tool && !AHasIcon)
                           ? TextSize(AButton->fontMetrics(), AButton->text())
                           : QSize();
    const QSize icon = showIcon ? AButton->iconSize() : QSize();
    // Stacked, the wider part sets the width and the heights add up: text of 40x16 under a 24x24
    // icon needs 40x40.
    if (style == Qt::ToolButtonTextUnderIcon && tool)
        return QSize(std::max(text.width(), icon.width()), text.height() + icon.height());
    // The 4 pixels between icon and text count only when both are there.
    const int gap = text.isValid() && icon.isValid() && !text.isEmpty() && !icon.isEmpty() ? 4 : 0;
    // A part that is not shown is an invalid QSize of -1x-1, hence the limits at 0. Text of 60x16
    // beside a 20x20 icon needs 84x20; the icon alone needs 20x20.
    return QSize(std::max(text.width(), 0) + std::max(icon.width(), 0) + gap,
                 std::max(std::max(text.height(), 0), std::max(icon.height(), 0)));
}

// Compares what a button shows with the room left inside its frame. Text and icon are judged
// apart, so one button can add two faults.
void CheckButton(const QAbstractButton *AButton, QStringList &AFaults)
{
    // Check boxes and radio buttons draw an indicator beside the text, which ButtonContentsNeed
    // does not know of; their own size hint includes it.
    if (qobject_cast<const QCheckBox *>(AButton) || qobject_cast<const QRadioButton *>(AButton)) {
        const QSize need = AButton->sizeHint();
        if (!AButton->text().isEmpty() &&
            (need.width() > AButton->width() || need.height() > AButton->height()))
            AFaults << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
                           .arg(Describe(AButton), AButton->text())
                           .arg(need.width())
                           .arg(need.height())
                           .arg(AButton->width())
                           .arg(AButton->height());
        return;
    }
    bool hasIcon = false;
    const QSize need = ButtonContentsNeed(AButton, hasIcon);
    const QSize frame = ButtonFrame(AButton);
    // Across, the text keeps clear of the padding; up and down it may reach into it (it is
    // drawn centred), but not past the border.
    const QSize contents = AButton->size() - frame;
    // At most 2 pixels of the frame's height are taken as border. A button 30 high with a frame of
    // 10 has contents 20 high, yet its text may take 28.
    const int height = AButton->height() - std::min(frame.height(), 2);
    if (!AButton->text().isEmpty() && (need.width() > contents.width() || need.height() > height))
        AFaults << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
                       .arg(Describe(AButton), AButton->text())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(contents.width())
                       .arg(height);
    // Unlike the text, an icon has to stay clear of the padding in height as well, so the full
    // contents size is used here. This is also the check that covers tool buttons without text.
    if (hasIcon && qobject_cast<const QToolButton *>(AButton) &&
        (contents.width() < AButton->iconSize().width() ||
         contents.height() < AButton->iconSize().height()))
        AFaults << QStringLiteral("%1: its %2x%3 icon gets %4x%5")
                       .arg(Describe(AButton))
                       .arg(AButton->iconSize().width())
                       .arg(AButton->iconSize().height())
                       .arg(contents.width())
                       .arg(contents.height());
}

void CheckLabel(const QLabel *ALabel, QStringList &AFaults)
{
    if (ALabel->text().isEmpty())
        return;
    // A wrapped label is free to be narrower than its size hint, so only its minimum width is
    // asked for, together with the height its text takes at the width it really has. Other labels
    // need their whole size hint.
    const QSize need = ALabel->wordWrap() ? QSize(ALabel->minimumSizeHint().width(),
                                                  ALabel->heightForWidth(ALabel->width()))
                                          : ALabel->sizeHint();
    if (need.width() > ALabel->width() || need.height() > ALabel->height())
        AFaults << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
                       .arg(Describe(ALabel), ALabel->text().left(60))
                       .arg(need.width())
                       .arg(need.height())
                       .arg(ALabel->width())
                       .arg(ALabel->height());
}

void CheckTabs(const QTabBar *ABar, QStringList &AFaults)
{
    for (int i = 0; i < ABar->count(); ++i) {
        // Hidden tabs still count in the bar's indexes but take no room.
        if (!ABar->isTabVisible(i))
            continue;
        const QRect rect = ABar->tabRect(i);
        const QSize need = TTabBarAccess::TabSize(ABar, i);
        // A tab of the right size is still a fault when part of it lies beyond the edge of the
        // bar.
        if (rect.width() < need.width() || rect.height() < need.height() ||
            !ABar->rect().contains(rect))
            AFaults << QStringLiteral("%1: tab \"%2\" needs %3x%4, has %5x%6 at %7,%8")
                           .arg(Describe(ABar), ABar->tabText(i))
                           .arg(need.width())
                           .arg(need.height())
                           .arg(rect.width())
                           .arg(rect.height())
                           .arg(rect.x())
                           .arg(rect.y());
    }
}

// A header caption goes after the menu button that sits at the start of its section.
int ButtonsBefore(const QHeaderView *AHeader, int ALeft, int ARight)
{
    // The result is counted from the start of the section. For a section that starts at 100 and a
    // button that covers 102 to 117, it is 117 + 1 - 100 + 2 = 20, the last 2 being a gap before
    // the caption. Of several buttons, the one that reaches farthest counts, and 0 means none.
    int shift = 0;
    for (const QToolButton *button :
         AHeader->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect box = button->geometry();
        if (button->isVisibleTo(AHeader) && box.left() >= ALeft && box.left() < ARight)
            shift = std::max(shift, box.right() + 1 - ALeft + 2);
    }
    return shift;
}

void CheckHeader(const QHeaderView *AHeader, QStringList &AFaults)
{
    // Only column captions are checked; a header without a model has none.
    if (!AHeader->model() || AHeader->orientation() != Qt::Horizontal)
        return;
    // The measure of the sections holds the style's margin on both sides of the text; the
    // drawn caption needs only the padding and the border.
    const int margin = AHeader->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, AHeader);
    for (int i = 0; i < AHeader->count(); ++i) {
        if (AHeader->isSectionHidden(i))
            continue;
        const QString caption = AHeader->model()->headerData(i, Qt::Horizontal).toString();
        if (caption.isEmpty())
            continue;
        // The position in the viewport moves with scrolling, and ButtonsBefore compares the
        // buttons' places with it.
        const int left = AHeader->sectionViewportPosition(i);
        const int size = AHeader->sectionSize(i);
        const QSize contents = THeaderAccess::SectionContents(AHeader, i);
        // Qt measures the caption in bold; it is drawn in the header's own weight.
        QFont bold = AHeader->font();
        bold.setBold(true);
        const int text = AHeader->fontMetrics().horizontalAdvance(caption);
        // Swaps the bold width for the drawn one and takes off both margins. With contents of 80,
        // a margin of 4, a caption 60 wide in bold and 55 as drawn, and a button shift of 20, the
        // need is 80 - 8 - 60 + 55 + 20 = 87.
        const int need = contents.width() - 2 * margin -
                         QFontMetrics(bold).horizontalAdvance(caption) + text +
                         ButtonsBefore(AHeader, left, left + size);
        if (need > size)
            AFaults << QStringLiteral("%1: caption \"%2\" needs %3, has %4")
                           .arg(Describe(AHeader), caption)
                           .arg(need)
                           .arg(size);
    }
}

// A widget inside its parent; scrolled contents lie beyond their viewport by design.
void CheckInsideParent(const QWidget *AWidget, QStringList &AFaults)
{
    // A window has its own place on the screen, so its parent's area does not bound it.
    const QWidget *parent = AWidget->parentWidget();
    if (!parent || AWidget->isWindow())
        return;
    // Scrolled contents are children of the viewport, and the viewport is a child of the scroll
    // area, so the area is two steps up.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()))
        if (area->viewport() == parent)
            return;
    // Touching the edge is still inside. A child at x 90 that is 20 wide sticks out of a parent
    // 100 wide and is reported.
    if (!parent->rect().contains(AWidget->geometry()))
        AFaults << QStringLiteral("%1: lies at %2,%3 %4x%5, outside its parent %6 (%7x%8)")
                       .arg(Describe(AWidget))
                       .arg(AWidget->x())
                       .arg(AWidget->y())
                       .arg(AWidget->width())
                       .arg(AWidget->height())
                       .arg(Describe(parent))
                       .arg(parent->width())
                       .arg(parent->height());
}

void CheckStyleName(const QWidget *AWidget, const QSet<QString> &ANames, QStringList &AFaults)
{
    // A widget without the property gives an empty name and is not checked.
    const QString name = AWidget->property("styleLookup").toString();
    if (!name.isEmpty() && !ANames.contains(name) && !StyleNamesWithoutRule().contains(name))
        AFaults << QStringLiteral("%1: style \"%2\" has no rule").arg(Describe(AWidget), name);
}

// A button whose whole area is one colour shows nothing a merchant could click.
void CheckDrawsSomething(const QAbstractButton *AButton, const QWidget *AWindow,
                         const QImage &APicture, QStringList &AFaults)
{
    // Without a picture there is nothing to judge by, and under 4 pixels a side a single colour
    // says little.
    if (APicture.isNull() || AButton->width() < 4 || AButton->height() < 4)
        return;
    // Scrolled out of sight or clipped by its parents: the picture shows something else there.
    if (AButton->visibleRegion().boundingRect() != AButton->rect())
        return;
    const qreal ratio = APicture.devicePixelRatio();
    // Picture pixels are device pixels, so window coordinates are scaled by the picture's ratio:
    // at ratio 2 a 30x40 button at 10,20 is looked for at 20,40 with a size of 60x80.
    const QRect box(AButton->mapTo(AWindow, QPoint(0, 0)) * ratio, AButton->size() * ratio);
    const QRect area = box.intersected(APicture.rect());
    if (area.isEmpty())
        return;
    // The scan stops at the first pixel of another colour, so only a button of one colour is read
    // to its end.
    const QRgb first = APicture.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (APicture.pixel(x, y) != first)
                return;
    AFaults << QStringLiteral("%1: draws nothing (one colour over %2x%3)")
                   .arg(Describe(AButton))
                   .arg(AButton->width())
                   .arg(AButton->height());
}

// Compares palette colours and not painted pixels: the widget's foreground role must have another
// colour in the Disabled group than in the Active one. Enabled widgets and those without text
// pass.
void CheckDisabledLook(const QWidget *AWidget, const QString &AText, QStringList &AFaults)
{
    if (AWidget->isEnabled() || AText.isEmpty())
        return;
    const QPalette::ColorRole role = AWidget->foregroundRole();
    if (AWidget->palette().color(QPalette::Disabled, role) ==
        AWidget->palette().color(QPalette::Active, role))
        AFaults << QStringLiteral("%1: disabled \"%2\" is drawn as if enabled")
                       .arg(Describe(AWidget), AText);
}

void CheckListEntries(const QListView *AList, QStringList &AFaults)
{
    const QAbstractItemModel *model = AList->model();
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(AList->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, AList->modelColumn(), AList->rootIndex());
        // A hidden row shows nothing, and a row with a widget of its own is drawn by that widget,
        // not from the model's text.
        if (AList->isRowHidden(row) || AList->indexWidget(index))
            continue;
        // An entry that has only an icon passes; one with neither text nor icon is a fault.
        if (index.data(Qt::DisplayRole).toString().isEmpty() &&
            index.data(Qt::DecorationRole).isNull())
            AFaults << QStringLiteral("%1: entry %2 shows no text").arg(Describe(AList)).arg(row);
    }
}

// A number in a grid cell is never cut: "101…" reads as another price. The cell needs what
// its delegate asks for the value (text, padding and margins).
void CheckNumberCells(const QTableView *AGrid, QStringList &AFaults)
{
    const QAbstractItemModel *model = AGrid->model();
    if (!model)
        return;
    // Takes text made only of digits, spaces, dots, commas and no-break spaces, with an optional
    // sign in front and at least one digit. "1 250,00" and "-3.5" match, while "A12" and "10 %" do
    // not and may be cut.
    static const QRegularExpression number(
        QStringLiteral(R"(^[-+]?[\d\s.,\x{00A0}]*\d[\d\s.,\x{00A0}]*$)"));
    const QRect shown = AGrid->viewport()->rect();
    for (int row = 0; row < model->rowCount(AGrid->rootIndex()); ++row) {
        if (AGrid->isRowHidden(row))
            continue;
        for (int column = 0; column < model->columnCount(AGrid->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, AGrid->rootIndex());
            const QRect cell = AGrid->visualRect(index);
            // Cells scrolled out of the viewport are passed over, so the result depends on where
            // the grid is scrolled to. Cells that hold a widget are left to that widget's own
            // checks.
            if (AGrid->isColumnHidden(column) || !shown.intersects(cell) ||
                AGrid->indexWidget(index))
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (!number.match(text).hasMatch())
                continue;
            QStyleOptionViewItem option;
            // Fills in the view's own font and settings, on which the delegate's size hint
            // depends.
            TTableViewAccess::Init(AGrid, &option);
            option.rect = cell;
            // Only the width is compared, as a column that is too narrow is what cuts a number.
            const int need = AGrid->itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (need > AGrid->columnWidth(column))
                AFaults << QStringLiteral("%1: cell %2,%3 \"%4\" needs %5, has %6")
                               .arg(Describe(AGrid))
                               .arg(row)
                               .arg(column)
                               .arg(text)
                               .arg(need)
                               .arg(AGrid->columnWidth(column));
        }
    }
}

// A plain container that shows none of its children and draws nothing of its own is a blank
// band taken from the screen.
void CheckEmptyBand(const QWidget *AWidget, QStringList &AFaults)
{
    // The meta-object has to be QWidget's own, since a derived class may paint something. A style
    // name, a styled background or a filled background also means that the band is drawn on
    // purpose, and bands under 16 pixels on either side pass as spacing.
    if (AWidget->metaObject() != &QWidget::staticMetaObject || AWidget->isWindow() ||
        AWidget->width() < 16 || AWidget->height() < 16 ||
        !AWidget->property("styleLookup").toString().isEmpty() ||
        AWidget->testAttribute(Qt::WA_StyledBackground) || AWidget->autoFillBackground())
        return;
    // The collection's hidden product search keeps its half of the width.
    if (AWidget->objectName() == QLatin1String("lSearchPlace"))
        return;
    const QWidget *parent = AWidget->parentWidget();
    // A page of a stack is passed over even when it is empty.
    if (qobject_cast<const QStackedWidget *>(parent))
        return;
    // The viewport of a scroll area is a plain QWidget too, but the area paints into it.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent))
        if (area->viewport() == AWidget)
            return;
    // One shown child is enough to clear the band, whatever that child draws. Child windows do not
    // count, because they appear elsewhere.
    for (const QWidget *child :
         AWidget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(AWidget) && !child->isWindow())
            return;
    AFaults << QStringLiteral("%1: a blank %2x%3 band with nothing shown in it")
                   .arg(Describe(AWidget))
                   .arg(AWidget->width())
                   .arg(AWidget->height());
}

// What AWidget paints itself (its paint event, its filled or styled background), with or
// without its children, without the window system's fill, over a transparent picture.
QImage OwnPainting(QWidget *AWidget, bool AWithChildren)
{
    // Starts from full transparency so that alpha 0 afterwards means "not painted", which
    // PaintsBackground relies on. Passing empty render flags leaves out both the children and the
    // window background that QWidget::render would otherwise draw.
    QImage image(AWidget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    AWidget->render(&image, QPoint(), QRegion(),
                    AWithChildren ? QWidget::DrawChildren : QWidget::RenderFlags());
    return image;
}

// Points spread over ARect, a few pixels in from its edges (borders and rounded corners).
QList<QPoint> SamplePoints(const QRect &ARect)
{
    QList<QPoint> points;
    // A rectangle of 8 pixels or less on a side has nothing left after this and yields no points.
    const QRect inner = ARect.adjusted(4, 4, -4, -4);
    if (inner.isEmpty())
        return points;
    // Six steps give seven points each way, 49 in all. Across a rectangle 100 wide that starts at
    // 0 they fall at x = 4, 19, 34, 50, 65, 80 and 96.
    constexpr int Steps = 6;
    for (int i = 0; i <= Steps; ++i)
        for (int j = 0; j <= Steps; ++j)
            points << QPoint(inner.left() + inner.width() * i / Steps,
                             inner.top() + inner.height() * j / Steps);
    return points;
}

// Most of ARect is painted: a few strokes of text on nothing are no background.
bool PaintsBackground(const QImage &AImage, const QRect &ARect)
{
    const QList<QPoint> points = SamplePoints(ARect);
    qsizetype painted = 0;
    for (const QPoint &point : points)
        if (AImage.rect().contains(point) && qAlpha(AImage.pixel(point)) != 0)
            ++painted;
    // More than half is required: 25 of 49 points pass and 24 do not. With no points at all the
    // answer is false, so callers leave out windows and panels under 16 pixels first.
    return painted * 2 > points.size();
}

// Reads one pixel in three both ways, about a ninth of the area, so a detail one pixel wide can
// fall between the samples.
bool IsUniform(const QImage &AImage, const QRect &ARect)
{
    const QRect area = ARect.intersected(AImage.rect());
    // An area outside the picture counts as uniform, and CheckWindowBackground then passes over
    // the panel.
    if (area.isEmpty())
        return true;
    const QRgb first = AImage.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            if (AImage.pixel(x, y) != first)
                return false;
    return true;
}

// Looks through children at any depth, but only labels and buttons with text count; text in edits
// or lists does not.
bool HoldsText(const QWidget *AWidget)
{
    for (const QWidget *child : AWidget->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(AWidget))
            continue;
        const auto *label = qobject_cast<const QLabel *>(child);
        const auto *button = qobject_cast<const QAbstractButton *>(child);
        if ((label && !label->text().isEmpty()) || (button && !button->text().isEmpty()))
            return true;
    }
    return false;
}

// A QDialog counts even when its window flags give it another type, but not while it is embedded
// in another widget.
bool IsPopupOrDialog(const QWidget *AWindow)
{
    const Qt::WindowType type = AWindow->windowType();
    return AWindow->isWindow() &&
           (type == Qt::Popup || type == Qt::Dialog || qobject_cast<const QDialog *>(AWindow));
}

// A top-level pop-up or dialog paints its background (itself or through the panels it holds),
// never leaving it to the window system; text that lies on a picture the window paints (the
// shaded owner under an overlay) sits on a panel that paints its own; and the window lies on
// its screen.
void CheckWindowBackground(QWidget *AWindow, QStringList &AFaults)
{
    if (!IsPopupOrDialog(AWindow) || AWindow->width() < 16 || AWindow->height() < 16)
        return;
    // The window alone, without children, is kept for the panel checks below: it is the picture
    // that a panel without a background would let through.
    const QImage own = OwnPainting(AWindow, false);
    // Here the children are drawn as well, so a window whose panels together cover more than half
    // of the sample points passes without painting anything itself.
    if (!PaintsBackground(OwnPainting(AWindow, true), own.rect()))
        AFaults << QStringLiteral("%1: the %2x%3 window paints no background of its own")
                       .arg(Describe(AWindow))
                       .arg(AWindow->width())
                       .arg(AWindow->height());
    for (QWidget *panel : AWindow->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The window's own border and shadow line may run along the panel's edges.
        if (!panel->isVisible() || panel->isWindow() || panel->width() < 16 ||
            panel->height() < 16 || IsUniform(own, panel->geometry().adjusted(4, 4, -4, -4)) ||
            !HoldsText(panel))
            continue;
        // The panel is painted without its children, so the background of a label on it does not
        // stand in for the panel's own.
        if (!PaintsBackground(OwnPainting(panel, false), panel->rect()))
            AFaults << QStringLiteral("%1: its text lies on the window's picture, with no panel "
                                      "of its own")
                           .arg(Describe(panel));
    }
    // The frame geometry includes the title bar and borders, so a title bar pushed above the
    // screen is found too.
    if (const QScreen *screen = AWindow->screen())
        if (!screen->geometry().contains(AWindow->frameGeometry()))
            AFaults << QStringLiteral("%1: lies at %2,%3 %4x%5, off its %6x%7 screen")
                           .arg(Describe(AWindow))
                           .arg(AWindow->x())
                           .arg(AWindow->y())
                           .arg(AWindow->width())
                           .arg(AWindow->height())
                           .arg(screen->geometry().width())
                           .arg(screen->geometry().height());
}

// A widget under another one (a list view under the full-area settings view) is not what the
// picture shows.
bool IsCovered(const QWidget *AWidget)
{
    // The window itself is never covered, and a widget without area has no centre to test, so it
    // stays among the checked ones.
    const QWidget *window = AWidget->window();
    if (AWidget == window || AWidget->width() <= 0 || AWidget->height() <= 0)
        return false;
    // Only the centre point is tested, so a widget covered at its edges alone is still checked. A
    // child or a parent found at that point does not count as a cover: a button in the middle of a
    // panel does not hide the panel.
    const QWidget *top = window->childAt(AWidget->mapTo(window, AWidget->rect().center()));
    return top && top != AWidget && !AWidget->isAncestorOf(top) && !top->isAncestorOf(AWidget);
}

// Runs three checks on every widget and then those of the first class that matches. Widgets of
// other classes get only the first three. APicture has to show AWindow, as buttons are looked up
// in it by their place in that window.
void CheckWidget(QWidget *AWidget, QWidget *AWindow, const QImage &APicture,
                 const QSet<QString> &ANames, QStringList &AFaults)
{
    CheckInsideParent(AWidget, AFaults);
    CheckStyleName(AWidget, ANames, AFaults);
    CheckEmptyBand(AWidget, AFaults);
    if (const auto *button = qobject_cast<const QAbstractButton *>(AWidget)) {
        CheckButton(button, AFaults);
        CheckDrawsSomething(button, AWindow, APicture, AFaults);
        CheckDisabledLook(button, button->text(), AFaults);
    } else if (const auto *label = qobject_cast<const QLabel *>(AWidget)) {
        CheckLabel(label, AFaults);
        CheckDisabledLook(label, label->text(), AFaults);
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(AWidget)) {
        CheckDisabledLook(edit, edit->text(), AFaults);
    } else if (const auto *combo = qobject_cast<const QComboBox *>(AWidget)) {
        CheckDisabledLook(combo, combo->currentText(), AFaults);
    } else if (const auto *bar = qobject_cast<const QTabBar *>(AWidget)) {
        CheckTabs(bar, AFaults);
    } else if (const auto *header = qobject_cast<const QHeaderView *>(AWidget)) {
        CheckHeader(header, AFaults);
    } else if (const auto *list = qobject_cast<const QListView *>(AWidget)) {
        CheckListEntries(list, AFaults);
    } else if (const auto *grid = qobject_cast<const QTableView *>(AWidget)) {
        CheckNumberCells(grid, AFaults);
    }
}
} // namespace

QSet<QString> StyleSheetStyleNames(const QString &AStyleSheet)
{
    QSet<QString> names;
    // Takes the quoted value out of each selector: [styleLookup="tool"]:hover gives "tool". Double
    // quotes and no spaces around the equals sign are required, so a selector written otherwise
    // does not add its name.
    static const QRegularExpression selector(QStringLiteral(R"re(\[styleLookup="([^"]+)"\])re"));
    for (const QRegularExpressionMatch &match : selector.globalMatch(AStyleSheet))
        names.insert(match.captured(1));
    // A name used in several rules is in the set once.
    return names;
}

QString ProgramStyleSheet()
{
    // The sheet built into the program goes first, and the source folder serves a test binary that
    // does not hold the resource.
    for (const QString &path : {QStringLiteral(":/style/tillora.qss"),
                                QStringLiteral(QEL_SOURCE_DIR "/resources/style/tillora.qss")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    // With an empty sheet no name has a rule, so LayoutFaults reports each checked widget that has
    // a style name, apart from the names listed in StyleNamesWithoutRule.
    return QString();
}

const QMap<QString, QString> &StyleNamesWithoutRule()
{
    // The kind icon of toasts and message dialogs draws its path in the kind's own colour.
    const QString kindIcon = QStringLiteral("the kind icon paints its path in the kind's colour");
    static const QMap<QString, QString> names{
        {QStringLiteral("notification.icon.confirmation"), kindIcon},
        {QStringLiteral("notification.icon.error"), kindIcon},
        {QStringLiteral("notification.icon.information"), kindIcon},
        {QStringLiteral("notification.icon.warning"), kindIcon},
    };
    return names;
}

QStringList LayoutFaults(QWidget *AWindow, const QImage &APicture)
{
    QStringList faults;
    if (!AWindow)
        return faults;
    const QSet<QString> names = StyleSheetStyleNames(ProgramStyleSheet());
    // findChildren leaves out the window itself, so it is put in first.
    QList<QWidget *> widgets{AWindow};
    widgets += AWindow->findChildren<QWidget *>();
    // findChildren also returns dialogs and pop-ups owned by the window, with their contents.
    // Comparing window() drops them, as they are not in this picture.
    for (QWidget *widget : std::as_const(widgets))
        if (widget->isVisible() && widget->window() == AWindow->window() && !IsCovered(widget))
            CheckWidget(widget, AWindow, APicture, names, faults);
    // This check comes once for the window and not per widget; it does nothing for a window that
    // is neither a pop-up nor a dialog.
    if (AWindow->isVisible())
        CheckWindowBackground(AWindow, faults);
    return faults;
}

QStringList LayoutFaults(QWidget *AWindow)
{
    // grab paints the window into a picture of its own, so other windows on the screen do not show
    // in it. For a null window the picture is null too, and the list comes back empty.
    return LayoutFaults(AWindow, AWindow ? AWindow->grab().toImage() : QImage());
}
} // namespace qel::test
