/*
 * Builds the vertical navigation menu: a notice panel for a new version, a scrolling list of items
 * and a footer. A click on an item and a call of ExecuteItem meet in RunItem, which clears the
 * other selections, triggers the action and then selects the item, unless the item skips focus.
 * FButtons holds the items of both bars, so selection and restyling cover them together, and
 * FIsExpanded picks the wide or the narrow styles. A version message sets FDownloadTabShown, and
 * UpdateNoticePanel derives the panel, the dots and the timer from it.
 */
#include "Frame.NavMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "Qel.CheckNewVersion.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.Controls.h"
#include "Qel.Logs.h"
#include "Qel.PathIcons.h"

namespace {
// Style data key that CreateItem writes and IsSkipFocus reads; both must use the same name.
const QString SkipFocusData = QStringLiteral("is_skip_focus");
} // namespace

TNavMenuItem::TNavMenuItem(QAction *AAction, QWidget *AParent) : TQelMenuItem(AAction, AParent)
{
    // Selection is the item's own flag, set by the menu, and not the check state of the button.
    setCheckable(false);
    qel::SetStyleLookup(this, QStringLiteral("menu.item.style"));
}

void TNavMenuItem::SetIsSelected(bool AValue)
{
    // An unchanged value leaves the pressed look alone as well.
    if (FIsSelected == AValue)
        return;
    FIsSelected = AValue;
    setProperty("IsSelected", AValue);
    // The pressed look is a state of the button, drawn without matching the sheet again.
    setDown(AValue);
}

void TNavMenuItem::nextCheckState()
{
    // The menu runs the action (target, selection); the button must not trigger it again.
}

void TNavMenuItem::keyPressEvent(QKeyEvent *AEvent)
{
    // A menu item runs on Enter as on a click.
    const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
    // The keypad modifier is masked out above, so Enter on the numeric pad counts too, while
    // Ctrl+Enter and the like go on to the base class.
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) &&
        mods == Qt::NoModifier) {
        // Goes through clicked, so the keyboard takes the same way into RunItem as the mouse.
        click();
        return;
    }
    TQelMenuItem::keyPressEvent(AEvent);
}

QSize TNavMenuItem::sizeHint() const
{
    const QSize hint = TQelMenuItem::sizeHint();
    // CreateItem fixes the height, which also sets the minimum height, so a layout is given that
    // height and not the one the style would ask for.
    return minimumHeight() > 0 ? QSize(hint.width(), minimumHeight()) : hint;
}

bool TNavMenuItem::IsSkipFocus() const
{
    return qel::StyleData(this, SkipFocusData).toBool();
}

TFrameNavMenu::TFrameNavMenu(QWidget *AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("FrameNavMenu"));
    resize(ExpandedWidth, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The notice panel comes first in the layout, and ToggleExpander relies on that when it looks
    // up item 0.
    FPanelButtons = new QWidget(this);
    FPanelButtons->setObjectName(QStringLiteral("pnlButtons"));
    qel::SetStyleLookup(FPanelButtons, QStringLiteral("container.dark"));
    FPanelButtons->setAttribute(Qt::WA_StyledBackground);
    auto *panel = new QVBoxLayout(FPanelButtons);
    panel->setContentsMargins(16, 16, 16, 16);
    panel->setSpacing(0);
    FTabs = new QStackedWidget(FPanelButtons);
    FTabs->setObjectName(QStringLiteral("tcButtons"));
    FTabDownload = new QWidget(FTabs);
    FTabDownload->setObjectName(QStringLiteral("tabDownload"));
    // The stack shows its first page at once: added while empty, the hidden notice is neither
    // polished nor laid out before it is first shown.
    FTabs->addWidget(FTabDownload);
    auto *download = new QVBoxLayout(FTabDownload);
    download->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget(FTabDownload);
    header->setObjectName(QStringLiteral("lNewVersionHeader"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    FLabelNewVersion = new QLabel(QStringLiteral("New version available!"), header);
    FLabelNewVersion->setObjectName(QStringLiteral("lblNewVersionAvail"));
    FButtonCloseNewVersion = new QPushButton(header);
    FButtonCloseNewVersion->setObjectName(QStringLiteral("btnCloseNewVersionBlock"));
    FButtonCloseNewVersion->setFixedSize(16, 16);
    FButtonCloseNewVersion->setToolTip(QCoreApplication::translate("TFrameNavMenu", "Close"));
    FButtonCloseNewVersion->setIconSize(QSize(10, 10));
    FButtonCloseNewVersion->setIcon(QIcon(QPixmap::fromImage(
        qel::PathIconImage(QStringLiteral("PATH_CLOSE"), 10, QColor(0xc9, 0xd2, 0xdc)))));
    qel::SetStyleLookup(FButtonCloseNewVersion, QStringLiteral("button.menu.close"));
    headerLayout->addWidget(FLabelNewVersion, 1);
    headerLayout->addWidget(FButtonCloseNewVersion, 0, Qt::AlignRight);
    FButtonDownload = new QPushButton(QStringLiteral("Download now"), FTabDownload);
    FButtonDownload->setObjectName(QStringLiteral("btnDownload"));
    FButtonDownload->setFixedHeight(32);
    FButtonDownload->setIcon(QIcon(
        QPixmap::fromImage(qel::PathIconImage(QStringLiteral("PATH_DOWNLOAD"), 16, Qt::white))));
    qel::SetStyleLookup(FButtonDownload, QStringLiteral("button.green"));
    download->addWidget(header);
    download->addWidget(FButtonDownload);
    FTabDownload->setProperty("TabVisible", false);
    panel->addWidget(FTabs);
    FTabDots = new QWidget(FPanelButtons);
    FTabDots->setObjectName(QStringLiteral("lTabDots"));
    // Its top margin goes with it: one notice leaves the block the whole panel.
    FTabDots->setFixedHeight(8 + 16);
    auto *dots = new QHBoxLayout(FTabDots);
    dots->setContentsMargins(0, 16, 0, 0);
    dots->addStretch();
    FButtonDownloadTab = new QPushButton(FTabDots);
    FButtonDownloadTab->setObjectName(QStringLiteral("btnDownloadTab"));
    FButtonDownloadTab->setFixedSize(8, 8);
    // The Tag is the index of the page the dot opens, and SetActiveTab compares it with the active
    // index to colour the dot.
    FButtonDownloadTab->setProperty("Tag", 0);
    dots->addWidget(FButtonDownloadTab);
    dots->addStretch();
    panel->addWidget(FTabDots);
    auto *panelHost = new QHBoxLayout;
    panelHost->setContentsMargins(20, 0, 20, 28);
    panelHost->addWidget(FPanelButtons);
    layout->addLayout(panelHost);
    // Hidden until UpdateNoticePanel finds a notice to show.
    FPanelButtons->hide();

    FScrollBoxMenu = new QScrollArea(this);
    FScrollBoxMenu->setObjectName(QStringLiteral("FScrollBoxMenu"));
    FScrollBoxMenu->setFrameShape(QFrame::NoFrame);
    FScrollBoxMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScrollBoxMenu->setWidgetResizable(true);
    qel::SetStyleLookup(FScrollBoxMenu, QStringLiteral("ScrollBoxstyle"));
    FMenuBar = new TQelMenuBar(FScrollBoxMenu);
    FMenuBar->setObjectName(QStringLiteral("MenuBar"));
    // Both bars run downwards; this one sits in the scroll area, while the footer stays fixed
    // below it.
    FMenuBar->SetIsVertical(true);
    FScrollBoxMenu->setWidget(FMenuBar);
    layout->addWidget(FScrollBoxMenu, 1);

    FFooter = new TQelMenuBar(this);
    FFooter->setObjectName(QStringLiteral("lFooter"));
    FFooter->SetIsVertical(true);
    // A starting height only: the first footer item replaces it through UpdateFooterHeight.
    FFooter->setFixedHeight(90);
    layout->addWidget(FFooter);

    FSlideTimer = new QTimer(this);
    // Moves on every 30 seconds while the timer runs. The modulo wraps from the last page to the
    // first: with three pages, index 2 gives 3 % 3 = 0.
    FSlideTimer->setInterval(30000);
    connect(FSlideTimer, &QTimer::timeout, this,
            [this] { SetActiveTab((FTabs->currentIndex() + 1) % FTabs->count()); });
    connect(FButtonDownload, &QPushButton::clicked, this, [this] {
        if (FOnDownloadClick)
            FOnDownloadClick(FButtonDownload);
    });
    connect(FButtonCloseNewVersion, &QPushButton::clicked, this,
            &TFrameNavMenu::CloseNewVersionBlock);
    connect(FButtonDownloadTab, &QPushButton::clicked, this,
            [this] { SetActiveTab(FButtonDownloadTab->property("Tag").toInt()); });
    FNewVersionSubscription = qel::TMessageSubscription::Make<TMessageIsNewVersion>(
        [this](const void *ASender, const TMessageIsNewVersion &) {
            // The cast is unchecked, so whoever sends this message must pass a TCheckNewVersion or
            // null as the sender. Null still raises the notice, with an empty version in the log.
            auto *check = static_cast<const TCheckNewVersion *>(ASender);
            ShowNewVersion(
                check ? const_cast<TCheckNewVersion *>(check)->Request().Response().NewVersion
                      : QString());
        });
}

TFrameNavMenu::~TFrameNavMenu()
{
    // The timer, the callback, the master button and the subscription are let go first, so none of
    // them can reach a menu that is partly taken down.
    FSlideTimer->stop();
    FOnDownloadClick = nullptr;
    SetMasterButton(nullptr);
    FNewVersionSubscription.Reset();
    // Each item takes itself out of FButtons as it goes, so the items go while the list is
    // still there, not later with the widget's children.
    delete FMenuBar;
    delete FFooter;
}

TNavMenuItem *TFrameNavMenu::CreateItem(QAction *AAction, bool ASkipFocus, TQelMenuBar *ABar)
{
    auto *item = new TNavMenuItem(AAction, ABar);
    if (AAction)
        item->setObjectName(AAction->objectName());
    qel::SetStyleData(item, SkipFocusData, ASkipFocus);
    item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Starts unselected, in the wide or narrow style that fits the current state of the menu.
    qel::SetStyleLookup(item, ItemStyle(false));
    item->setFixedHeight(ItemHeight);
    // Qt passes clicked on to the menu, and RunItem does the triggering, since nextCheckState is
    // empty. An item without an action gets no handler.
    if (AAction)
        connect(item, &QToolButton::clicked, this, [this, AAction] { RunItem(AAction, false); });
    ABar->AddItemWidget(item);
    FButtons.push_back(item);
    // Only the address is compared, because the item is already half destroyed when this signal
    // comes.
    connect(item, &QObject::destroyed, this, [this](QObject *AObject) {
        std::erase_if(FButtons, [AObject](TNavMenuItem *AItem) { return AItem == AObject; });
    });
    return item;
}

TNavMenuItem *TFrameNavMenu::AddItem(QAction *AAction, bool ASkipFocus)
{
    TNavMenuItem *item = CreateItem(AAction, ASkipFocus, FMenuBar);
    // The scroll area resizes the bar to its viewport but not below this minimum, so the menu
    // scrolls once the items no longer fit. Five items need five times ItemHeight.
    FMenuBar->setMinimumHeight(int(FMenuBar->Items().size()) * ItemHeight);
    return item;
}

TNavMenuItem *TFrameNavMenu::AddFooterItem(QAction *AAction, bool ASkipFocus)
{
    TNavMenuItem *item = CreateItem(AAction, ASkipFocus, FFooter);
    // Footer items stay out of the tab order and take no focus on a click.
    item->setFocusPolicy(Qt::NoFocus);
    UpdateFooterHeight();
    return item;
}

TNavMenuItem *TFrameNavMenu::ItemOf(const QAction *AAction) const
{
    // Returns the first match, so an action added twice is always represented by its earlier item.
    for (TNavMenuItem *item : FButtons)
        if (item->defaultAction() == AAction)
            return item;
    return nullptr;
}

void TFrameNavMenu::ExecuteItem(QAction *AAction)
{
    // A run from code selects the item even if the action throws; a run by click does not.
    RunItem(AAction, true);
}

void TFrameNavMenu::RunItem(QAction *AAction, bool ASelectAfter)
{
    if (!AAction)
        return;
    TNavMenuItem *item = ItemOf(AAction);
    // An action without an item, or with one that skips focus, still runs but leaves the current
    // selection as it is.
    const bool select = item && !item->IsSkipFocus();
    if (select) {
        // Repainting is held back so that the items change together and not one after another.
        setUpdatesEnabled(false);
        for (TNavMenuItem *other : FButtons)
            if (other != item) {
                other->SetIsSelected(false);
                qel::SetStyleLookup(other, ItemStyle(false));
            }
        setUpdatesEnabled(true);
    }
    // Set before the trigger, so a handler can find the menu item in the action's data. It is null
    // for an action without an item. Each run overwrites the data, so the action cannot keep
    // anything else there.
    AAction->setData(QVariant::fromValue<QObject *>(item));
    if (!ASelectAfter) {
        AAction->trigger();
        // Reached only when the action returns normally. If it throws, the other items have
        // already been cleared and this one is not newly selected.
        if (select)
            SelectItem(item);
        return;
    }
    try {
        AAction->trigger();
    } catch (...) {
        // The item is marked although the action failed, and the exception then goes on to the
        // caller.
        if (select)
            SelectItem(item);
        throw;
    }
    if (select)
        SelectItem(item);
}

void TFrameNavMenu::SelectItem(TNavMenuItem *AItem)
{
    AItem->SetIsSelected(true);
    qel::SetStyleLookup(AItem, ItemStyle(true));
    // Selection is complete by now, so a failing tracker is only logged and does not disturb the
    // menu.
    try {
        if (const auto tracker = AnalyticsTracker())
            tracker->SendEvent(QStringLiteral("ActivateMenuItem"), QStringLiteral("NavMenu"),
                               AItem->text());
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TFrameNavMenu.SelectItem"));
    }
}

// The one place that maps selection and width to a style name. Callers must apply it again
// whenever either of the two changes.
QString TFrameNavMenu::ItemStyle(bool ASelected) const
{
    if (ASelected)
        return FIsExpanded ? QStringLiteral("menu.item.active.style")
                           : QStringLiteral("menu.item.small.active.style");
    return FIsExpanded ? QStringLiteral("menu.item.style")
                       : QStringLiteral("menu.item.small.style");
}

void TFrameNavMenu::ToggleExpander()
{
    // Flipped first, because the width, the glyphs and ItemStyle below all read the new state.
    FIsExpanded = !FIsExpanded;
    // The width belongs to the grandparent, the container around the menu's direct parent. Without
    // one, the menu restyles itself and leaves the width alone.
    if (QWidget *host = parentWidget() ? parentWidget()->parentWidget() : nullptr)
        host->setFixedWidth(FIsExpanded ? ExpandedWidth : CollapsedWidth);
    UpdateMasterGlyphs();
    // Item 0 is the notice panel's margin layout, added first in the constructor. Its side margins
    // halve from 20 to 10 when the menu collapses.
    if (auto *panelHost = qobject_cast<QBoxLayout *>(layout()->itemAt(0)->layout())) {
        const int side = FIsExpanded ? 20 : 10;
        panelHost->setContentsMargins(side, 0, side, 28);
    }
    qel::SetStyleLookup(FButtonDownload, FIsExpanded ? QStringLiteral("button.green")
                                                     : QStringLiteral("button.green.only.icon"));
    // The narrow button shows its icon only; the text has to be set again on expanding because it
    // is not kept elsewhere.
    FButtonDownload->setText(FIsExpanded ? QStringLiteral("Download now") : QString());
    FLabelNewVersion->setVisible(FIsExpanded);
    // With the label hidden, the close button moves from the right edge to the middle of the
    // header.
    if (auto *header = qobject_cast<QBoxLayout *>(FLabelNewVersion->parentWidget()->layout()))
        header->setAlignment(FButtonCloseNewVersion,
                             FIsExpanded ? Qt::AlignRight : Qt::AlignHCenter);
    for (TNavMenuItem *item : FButtons) {
        // Each item keeps its selection and changes only between the wide and the narrow form of
        // its style.
        qel::SetStyleLookup(item, ItemStyle(item->IsSelected()));
        item->setToolButtonStyle(FIsExpanded ? Qt::ToolButtonTextBesideIcon
                                             : Qt::ToolButtonIconOnly);
    }
}

void TFrameNavMenu::SetMasterButton(QAbstractButton *AControl)
{
    // Setting the same button again must not connect ToggleExpander twice, or a click would toggle
    // there and back.
    if (FMasterButton == AControl)
        return;
    if (FMasterButton) {
        disconnect(FMasterClick);
        // The button being given up is made visible again, and its click no longer reaches the
        // menu. The destructor uses this path by passing null.
        FMasterButton->setVisible(true);
    }
    FMasterButton = AControl;
    if (AControl)
        FMasterClick =
            connect(AControl, &QAbstractButton::clicked, this, &TFrameNavMenu::ToggleExpander);
    UpdateMasterGlyphs();
}

void TFrameNavMenu::UpdateMasterGlyphs()
{
    if (!FMasterButton)
        return;
    // Exactly one of the two glyphs is visible: expand while the menu is narrow, collapse while it
    // is wide.
    qel::SetStyleData(FMasterButton, QStringLiteral("glyph_expand.visible"), !FIsExpanded);
    qel::SetStyleData(FMasterButton, QStringLiteral("glyph_collapse.visible"), FIsExpanded);
}

void TFrameNavMenu::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    qel::SetStyleLookup(FButtonDownloadTab, QStringLiteral("button.dot.active"));
    // Brings the panel in line with a notice that arrived before the menu was shown.
    UpdateNoticePanel();
}

void TFrameNavMenu::ShowNewVersion(const QString &AVersion)
{
    // Raises the notice again even if the user has closed an earlier one.
    FDownloadTabShown = true;
    UpdateNoticePanel();
    Log::i(QStringLiteral("New version available: ") + AVersion);
}

void TFrameNavMenu::CloseNewVersionBlock()
{
    // Only the flag is cleared, so the next version message brings the block back.
    FDownloadTabShown = false;
    UpdateNoticePanel();
}

void TFrameNavMenu::UpdateNoticePanel()
{
    // The new-version block is the only notice tab the menu raises.
    const int visibleTabs = FDownloadTabShown ? 1 : 0;
    FPanelButtons->setVisible(visibleTabs > 0);
    // With nothing to show, the timer must not go on turning pages in a hidden panel.
    if (visibleTabs == 0) {
        FSlideTimer->stop();
        return;
    }
    FTabDots->setVisible(visibleTabs > 1);
    if (visibleTabs > 1)
        FSlideTimer->start();
    else
        FSlideTimer->stop();
    // The heights differ by the row of dots, 8 + 16 = 24: 121 with it and 97 without, as for a
    // single notice.
    FPanelButtons->setFixedHeight(visibleTabs > 1 ? 121 : 97);
    SetActiveTab(FTabs->indexOf(FTabDownload));
}

void TFrameNavMenu::SetActiveTab(int AIndex)
{
    // Also catches the -1 that indexOf returns for a page that is not in the stack.
    if (AIndex < 0 || AIndex >= FTabs->count())
        return;
    if (FTabs->currentIndex() != AIndex) {
        qel::SlideToPage(FTabs, AIndex);
        // Starting a running timer restarts its interval, so a page picked by hand stays for the
        // full 30 seconds.
        if (FSlideTimer->isActive())
            FSlideTimer->start();
    }
    // Runs even when the page does not change, so the dots are right after the first call too.
    for (QPushButton *dot : FTabDots->findChildren<QPushButton *>())
        qel::SetStyleLookup(dot, dot->property("Tag").toInt() == AIndex
                                     ? QStringLiteral("button.dot.active")
                                     : QStringLiteral("button.dot.non.active"));
}

// Sums the visible items, so the footer takes just the room it needs. Hidden items add nothing,
// and the sum holds for the moment of the call: showing or hiding an item later needs another
// call.
void TFrameNavMenu::UpdateFooterHeight()
{
    int height = 0;
    for (QWidget *item : FFooter->Items())
        if (qobject_cast<TNavMenuItem *>(item) && !item->isHidden())
            height +=
                item->height() + item->contentsMargins().top() + item->contentsMargins().bottom();
    FFooter->setFixedHeight(height);
}
