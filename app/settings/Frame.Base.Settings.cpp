#include "Frame.Base.Settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "Qel.FMX.Platform.h"
#include "Qel.Notification.h"
#include "Shopify.Settings.h"
#include "Shopify.StoreSwitch.h"
#include "Shopify.Types.h"
#include "Shopify.ViewModel.Settings.h"
#include "View.Main.h"

namespace {
// How long a store switch waits for the saved edits to reach the old store.
constexpr int KSentWaitMs = 10000;

// Before the settings are saved (which may switch the store): nothing may still be on its way
// to the store, and the edits left pending in the list views are saved and sent first, to the
// store they were made in. A refusal is a warning toast (the refused save shows its own).
bool CanLeaveStore(const std::shared_ptr<IQelNotificationCenter> &ACenter)
{
    const TStoreSwitcher switcher = TStoreSwitcher::FromCore();
    // A queue that is busy already would keep the screen frozen for as long as it takes.
    if (!switcher.HasPendingMutations()) {
        if (!SaveMainViewPendingChanges())
            return false;
        QElapsedTimer wait;
        wait.start();
        if (switcher.WaitForMutations([&wait] { return wait.elapsed() < KSentWaitMs; }))
            return true;
    }
    if (ACenter)
        ACenter->ShowWarning(QCoreApplication::translate(
            "TFrameBaseSettings",
            "Changes are still being sent to the store. Try again when they are done."));
    return false;
}
} // namespace

TFrameBaseSettings::TFrameBaseSettings(QWidget *AOwner, TViewModelSettings *AViewModel)
    : TFrameBase(AOwner), FViewModel(AViewModel)
{
}

void TFrameBaseSettings::SettingsToControls(TConfigItem *AItem)
{
    if (AItem)
        DoSettingsToControls(AItem);
}

void TFrameBaseSettings::ControlsToSettings(TConfigItem *AItem)
{
    if (AItem)
        DoControlsToSettings(AItem);
}

std::shared_ptr<IQelNotificationCenter> TFrameBaseSettings::NotificationCenter() const
{
    return FNotificationCenter ? FNotificationCenter : GetNotificationCenter();
}

void TFrameBaseSettings::SettingsChanged()
{
    if (FViewModel)
        FViewModel->SetIsSettingsChange(true);
    if (FOnSettingsChange)
        FOnSettingsChange();
}

bool TFrameBaseSettings::IsFirstRun() const
{
    return FViewModel && FViewModel->SettingsMode() == TAppSettingsMode::FirstRun;
}

void TFrameBaseSettings::SetFirstRunButtons(QAbstractButton *AApply, QAbstractButton *AExit)
{
    FFirstRunApply = AApply;
    FFirstRunExit = AExit;
    connect(AExit, &QAbstractButton::clicked, this, [this] { window()->close(); });
}

void TFrameBaseSettings::DoUpdateView(const TModelArgs &Args)
{
    Q_UNUSED(Args)
    for (QAbstractButton *button : {FFirstRunApply, FFirstRunExit})
        if (button)
            button->setVisible(IsFirstRun());
    // A row left with no button to show takes no room.
    if (QWidget *row = FFirstRunApply ? FFirstRunApply->parentWidget() : nullptr) {
        bool shown = false;
        for (const QAbstractButton *button : row->findChildren<QAbstractButton *>())
            shown = shown || button->isVisibleTo(row);
        row->setVisible(shown);
    }
}

bool TFrameBaseSettings::CanConnect(TViewModelSettings &AViewModel, bool AWillSave,
                                    const std::shared_ptr<IQelNotificationCenter> &ACenter)
{
    if (AViewModel.OnControlsToSettings())
        AViewModel.OnControlsToSettings()();
    const TConfigItem *active = AViewModel.ActiveConfig();
    try {
        qel::CheckedStoreName(active ? active->StoreName() : QString());
    } catch (const qel::EInvalidStoreName &E) {
        if (ACenter)
            ACenter->ShowWarning(E.Message());
        return false;
    }
    return !AWillSave || CanLeaveStore(ACenter);
}

void TFrameBaseSettings::ConnectAndApply()
{
    const std::shared_ptr<IQelNotificationCenter> center = NotificationCenter();
    if (!FViewModel || !CanConnect(*FViewModel, true, center))
        return;
    if (!qel::TestAndSaveSettings(*FViewModel, center))
        return;
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget())
        if (auto *frame = qobject_cast<TFrameBase *>(parent)) {
            frame->Hide();
            break;
        }
}

namespace qel {
bool TestAndSaveSettings(TViewModelSettings &AViewModel,
                         const std::shared_ptr<IQelNotificationCenter> &ACenter)
{
    if (!AViewModel.TestConnection(TAppSilentMode::SilentOnTrueResult))
        return false;
    QString error;
    bool saved = false;
    try {
        saved = AViewModel.UpdateSettings(&error);
    } catch (const EAppSettingsError &E) {
        error = E.Message();
    }
    // The file stays as it was and the screen stays open.
    if (!saved && ACenter)
        ACenter->ShowError(error);
    return saved;
}

void LinkButtonToAction(QAbstractButton *AButton, QAction *AAction)
{
    const auto apply = [AButton, AAction] {
        AButton->setText(AAction->text());
        AButton->setEnabled(AAction->isEnabled());
    };
    apply();
    QObject::connect(AAction, &QAction::changed, AButton, apply);
    QObject::connect(AButton, &QAbstractButton::clicked, AAction, [AAction] {
        if (AAction->isEnabled())
            AAction->trigger();
    });
}
} // namespace qel
