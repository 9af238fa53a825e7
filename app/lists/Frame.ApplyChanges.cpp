/*
 * Shows a bar that saves or discards the pending changes of a view model, and that can fold to its
 * buttons. Clicks and Ctrl+S end in ApplyExecute or CancelExecute, which ask ViewModel() for the
 * model anew, so a model that has died is treated as none. UpdateActions copies the model's
 * modified state to the two actions, and the buttons follow their actions. That state is a
 * snapshot, so it is taken again when the model is set, when the bar is shown and around each
 * command.
 */
#include "Frame.ApplyChanges.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "Qel.FMX.Controls.h"
#include "Qel.PathIcons.h"
#include "Shopify.Classes.h"
#include "Shopify.ViewModel.h"

namespace {
constexpr int CollapsedWidth = 2 * 32 + 48;

QString TrFrameApplyChanges(const char *AText)
{
    return QCoreApplication::translate("TFrameApplyChanges", AText);
}

// The bar's place is 48 high, less its padding of 8 above and below.
constexpr int ApplyBarButtonHeight = 32;

// The fold button's chevron, as tall as the button's contents allow and in their middle: it
// points to where the bar goes. The path is drawn twice the icon's width and cut to it, so
// that its glyph, narrow in its square, fills the tall place.
constexpr QSize KFoldMarkSize(16, 32);

// Cuts the middle out of a square image. For a square of 64 pixels with a device pixel ratio of 2,
// the width is 16 * 2 = 32 and the cut starts at (64 - 32) / 2 = 16, over the full height.
void ShowFoldMark(QToolButton *AButton, bool AFolded)
{
    const QImage square = qel::PathIconImage(AFolded ? QStringLiteral("PATH_PAGE_PREV")
                                                     : QStringLiteral("PATH_PAGE_NEXT"),
                                             KFoldMarkSize.height(), QColor(0x65, 0x76, 0x7C));
    const int width = qRound(KFoldMarkSize.width() * square.devicePixelRatio());
    QImage mark = square.copy(QRect((square.width() - width) / 2, 0, width, square.height()));
    // Keeps the cut at 16 by 32 logical pixels on a high-density screen, instead of drawing it at
    // its raw pixel size.
    mark.setDevicePixelRatio(square.devicePixelRatio());
    AButton->setIconSize(KFoldMarkSize);
    AButton->setIcon(QIcon(QPixmap::fromImage(mark)));
}

// The action must already have its tool tip, which is copied once. The enabled state is read here
// and then followed through the changed signal, which reports later changes but not the present
// state.
QPushButton *NewIconButton(QWidget *AParent, const QString &AName, const QString &AStyle,
                           QAction *AAction, const QString &AIcon, const QColor &AColor)
{
    auto *button = new QPushButton(AParent);
    button->setObjectName(AName);
    // 32 wide; aligned right, it takes the bar's height between the paddings.
    button->setFixedSize(32, ApplyBarButtonHeight);
    qel::SetStyleLookup(button, AStyle);
    button->setIconSize(QSize(20, 20));
    button->setIcon(QIcon(QPixmap::fromImage(qel::PathIconImage(AIcon, 20, AColor))));
    button->setToolTip(AAction->toolTip());
    button->setEnabled(AAction->isEnabled());
    QObject::connect(button, &QPushButton::clicked, AAction, &QAction::trigger);
    QObject::connect(AAction, &QAction::changed, button,
                     [button, AAction] { button->setEnabled(AAction->isEnabled()); });
    return button;
}
} // namespace

// The actions come first because NewIconButton reads them. SetScope and UpdateActions close the
// constructor: the first makes the short-cut, the second disables both commands as long as there
// is no model.
TFrameApplyChanges::TFrameApplyChanges(QWidget *AOwner) : TFrameBase(AOwner)
{
    setObjectName(QStringLiteral("FrameApplyChanges"));
    resize(512, 68);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);

    FApply = new QAction(TrFrameApplyChanges("Apply"), this);
    FApply->setObjectName(QStringLiteral("aApply"));
    FApply->setToolTip(TrFrameApplyChanges("Apply changes"));
    connect(FApply, &QAction::triggered, this, &TFrameApplyChanges::ApplyExecute);
    FCancel = new QAction(TrFrameApplyChanges("Discard"), this);
    FCancel->setObjectName(QStringLiteral("aCancel"));
    FCancel->setToolTip(TrFrameApplyChanges("Discard changes"));
    connect(FCancel, &QAction::triggered, this, &TFrameApplyChanges::CancelExecute);
    FCollapse = new QAction(this);
    FCollapse->setObjectName(QStringLiteral("aCollapse"));
    connect(FCollapse, &QAction::triggered, this, &TFrameApplyChanges::Collapse);
    FExpand = new QAction(this);
    FExpand->setObjectName(QStringLiteral("aExpand"));
    connect(FExpand, &QAction::triggered, this, &TFrameApplyChanges::Expand);
    addAction(FApply);
    addAction(FCancel);

    FLayout = new QHBoxLayout(LayoutClient());
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FPanelBack = new QWidget(LayoutClient());
    FPanelBack->setObjectName(QStringLiteral("pnlBack"));
    FPanelBack->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(FPanelBack, QStringLiteral("container.shadow"));
    FLayout->addWidget(FPanelBack, 1);

    auto *row = new QHBoxLayout(FPanelBack);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    FBtnShowHide = new QToolButton(FPanelBack);
    FBtnShowHide->setObjectName(QStringLiteral("btnShowHide"));
    FBtnShowHide->setFixedSize(20, 40);
    ShowFoldMark(FBtnShowHide, false);
    FBtnShowHide->setAutoRaise(true);
    qel::SetStyleLookup(FBtnShowHide, QStringLiteral("spinrightbutton"));
    connect(FBtnShowHide, &QToolButton::clicked, this, [this] {
        if (FCollapsed)
            FExpand->trigger();
        else
            FCollapse->trigger();
    });
    FTxtInfo = new QLabel(TrFrameApplyChanges("Discard or Apply changes?"), FPanelBack);
    FTxtInfo->setObjectName(QStringLiteral("txtInfo"));
    FBtnCancel =
        NewIconButton(FPanelBack, QStringLiteral("btnCancel"), QStringLiteral("button.only.icon"),
                      FCancel, QStringLiteral("PATH_CANCEL"), QColor(0x65, 0x76, 0x7C));
    FBtnApply = NewIconButton(FPanelBack, QStringLiteral("btnApply"),
                              QStringLiteral("button.green.only.icon"), FApply,
                              QStringLiteral("PATH_APPLY"), Qt::white);
    row->addWidget(FBtnShowHide, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    // The label takes the spare width, which keeps the two buttons at the right end.
    row->addWidget(FTxtInfo, 1);
    row->addSpacing(8);
    row->addWidget(FBtnCancel);
    row->addSpacing(8);
    row->addWidget(FBtnApply);
    SetScope(nullptr);
    UpdateActions();
}

// An exception leaving a destructor would end the program, so it is logged instead. SetViewModel
// still reaches the actions here, which works because child objects are deleted later, by the base
// class.
TFrameApplyChanges::~TFrameApplyChanges()
{
    try {
        SetViewModel(nullptr);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("Destroy"), ClassName());
    }
}

// An empty token also counts as expired, so FTracksLifetime is needed to tell a model that has
// died from one that never gave a token. The latter is returned as it is, and whoever set it must
// clear it before it dies.
IViewModelChanges *TFrameApplyChanges::ViewModel() const
{
    if (FTracksLifetime && FViewModelAlive.expired())
        return nullptr;
    return FViewModel;
}

// The old token is dropped first, so it can't be applied to the new model. Null is accepted: the
// cast then yields null and both actions become disabled.
void TFrameApplyChanges::SetViewModel(IViewModelChanges *AValue)
{
    FViewModel = AValue;
    FViewModelAlive.reset();
    FTracksLifetime = false;
    if (auto *changes = dynamic_cast<TViewModelChanges *>(AValue)) {
        FViewModelAlive = changes->AliveToken();
        FTracksLifetime = true;
    }
    UpdateActions();
}

void TFrameApplyChanges::UpdateActions()
{
    IViewModelChanges *model = ViewModel();
    const bool modified = model && model->IsModified();
    FApply->setEnabled(modified);
    FCancel->setEnabled(modified);
}

// The scope sets both the window in which Ctrl+S works and the widget whose editors are committed;
// with null, the bar's own window serves.
void TFrameApplyChanges::SetScope(QWidget *AScope)
{
    FScope = AScope;
    // The old short-cut has to go before the new one is made: two with the same key in one window
    // are ambiguous, and Qt would then activate neither normally.
    delete FShortcut.data();
    // Ctrl+S is Apply's short-cut, kept apart from the action: it has to run while the action
    // is still disabled, since committing an open cell editor may make the first change.
    FShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), AScope ? AScope : this);
    FShortcut->setContext(Qt::WindowShortcut);
    connect(FShortcut, &QShortcut::activated, this, &TFrameApplyChanges::ApplyExecute);
}

void TFrameApplyChanges::DoShow()
{
    TFrameBase::DoShow();
    UpdateActions();
}

// Takes the text still being typed into account. Say the model is unmodified and a cell editor is
// open: committing it makes the first change, UpdateActions then enables FApply, and the check
// below lets Save run. With nothing changed, the action stays disabled and Save is skipped.
void TFrameApplyChanges::ApplyExecute()
{
    CommitOpenEditors(FScope ? FScope.data() : window());
    UpdateActions();
    if (IViewModelChanges *model = ViewModel(); model && FApply->isEnabled())
        model->Save();
    // Saving can change the modified state, so the buttons are brought in line with it again.
    UpdateActions();
}

// Open editors are not committed here, unlike in ApplyExecute. The state is read afresh first, so
// an unmodified model gets no Cancel call.
void TFrameApplyChanges::CancelExecute()
{
    UpdateActions();
    if (IViewModelChanges *model = ViewModel(); model && FCancel->isEnabled())
        model->Cancel();
    UpdateActions();
}

// The stretch put in front takes the free width and the panel gives up its own, so the folded bar
// sits at the right. Calls must alternate with Expand, as the fold button ensures through
// FCollapsed: a second call in a row would add another stretch, while Expand takes out one.
void TFrameApplyChanges::Collapse()
{
    FCollapsed = true;
    FPanelBack->setFixedWidth(CollapsedWidth);
    FLayout->insertStretch(0, 1);
    FLayout->setStretchFactor(FPanelBack, 0);
    FTxtInfo->hide();
    qel::SetStyleLookup(FBtnShowHide, QStringLiteral("spinleftbutton"));
    ShowFoldMark(FBtnShowHide, true);
}

void TFrameApplyChanges::Expand()
{
    FCollapsed = false;
    // On a bar that isn't folded, item 0 is the panel itself, so the item is removed just when it
    // is a spacer. takeAt hands over ownership, hence the delete.
    if (QLayoutItem *item = FLayout->itemAt(0); item && item->spacerItem())
        delete FLayout->takeAt(0);
    // setFixedWidth had set both the minimum and the maximum; both are lifted here, or the panel
    // could not grow back.
    FPanelBack->setMinimumWidth(0);
    FPanelBack->setMaximumWidth(QWIDGETSIZE_MAX);
    FLayout->setStretchFactor(FPanelBack, 1);
    FTxtInfo->show();
    qel::SetStyleLookup(FBtnShowHide, QStringLiteral("spinrightbutton"));
    ShowFoldMark(FBtnShowHide, false);
}
