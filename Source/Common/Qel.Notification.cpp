/*
 * Carries toast requests from the calling thread to the main thread and shows them there.
 * ShowAlert fills a notification and pushes it to the queue; the loop thread runs LoopRound, which
 * pops one item and queues a closure to the main thread, where Show asks the before-show callback
 * and then calls DoShow. The closure reaches the centre only through the shared guard, so stopping
 * clears the guard's pointer before it waits for the loop thread.
 */
#include "Qel.Notification.h"

#include <exception>

#include <QScopeGuard>

#include "Qel.MainThread.h"

void TQelNotification::Assign(const TQelNotification &ASource)
{
    if (&ASource == this)
        return;
    FName = ASource.FName;
    FKind = ASource.FKind;
    FTitle = ASource.FTitle;
    FText = ASource.FText;
    FEnableSound = ASource.FEnableSound;
    FImageName = ASource.FImageName;
}

TQelNotificationCenterBase::TQelNotificationCenterBase()
    : FGuard(std::make_shared<qel::TNotificationCenterGuard>())
{
    // The guard must point here before the loop thread starts, because a hand-over that finds
    // Center null shows nothing.
    FGuard->Center = this;
    TThreadHelper::HCreateLoop(
        QStringLiteral("TQelNotificationCenterBase.Loop"), [this] { LoopRound(); }, &FThread);
}

TQelNotificationCenterBase::~TQelNotificationCenterBase()
{
    StopNotifications();
}

void TQelNotificationCenterBase::StopNotifications()
{
    // Makes a second call do nothing: a descendant's destructor may already have stopped the
    // centre when the base destructor calls this again.
    if (FStopped)
        return;
    FStopped = true;
    // First, so that no hand-over run by the waits below (or later) reaches this object.
    {
        std::lock_guard LLock(FGuard->Lock);
        FGuard->Center = nullptr;
    }
    RequestStop();
    // The wait must follow RequestStop: an idle loop sits in a pop without a time limit until the
    // queue's shut-down wakes it.
    TThreadHelper::HWaitCleared(FThread);
    FNotifications.ExtractAll();
    FOnBeforeShowProc = nullptr;
    FOnClick = nullptr;
}

void TQelNotificationCenterBase::RequestStop()
{
    FNotifications.DoShutDown();
    TThreadHelper::HTerminate(FThread);
}

void TQelNotificationCenterBase::LoopRound()
{
    std::unique_ptr<TQelNotification> LItem;
    if (!FNotifications.HPopItem(LItem))
        return;
    if (TThreadHelper::HIsTerminated(TThread::CurrentThread()))
        return;
    // A shared_ptr keeps the closure copyable, which a captured unique_ptr would not.
    std::shared_ptr<TQelNotification> LNotification(LItem.release());
    std::weak_ptr<qel::TNotificationCenterGuard> LGuard = FGuard;
    TMainThread::Queue([LGuard, LNotification]() mutable {
        // Releases the closure's hold on the toast when the call ends, on every path, instead of
        // when the closure itself is destroyed.
        auto LFree = qScopeGuard([&LNotification] { LNotification.reset(); });
        const std::shared_ptr<qel::TNotificationCenterGuard> LAlive = LGuard.lock();
        if (!LAlive)
            return;
        TQelNotificationCenterBase *LCenter = nullptr;
        {
            std::lock_guard LLock(LAlive->Lock);
            LCenter = LAlive->Center;
        }
        // Shown without the lock: a modal DoShow may lead to StopNotifications, on this thread
        // or on one this thread waits for. The centre is stopped and freed on the main thread,
        // so it cannot go away between the check and the call.
        if (LCenter)
            LCenter->Show(LNotification.get());
    });
}

void TQelNotificationCenterBase::Show(TQelNotification *ANotification)
{
    // A null can arrive through the queue, since ShowAlert pushes whatever CreateNotification
    // returned.
    if (!ANotification)
        return;
    if (FOnBeforeShowProc) {
        // Starts as true, so a callback that leaves it alone lets the toast through.
        bool LAllow = true;
        FOnBeforeShowProc(*ANotification, LAllow);
        if (!LAllow)
            return;
    }
    DoShow(*ANotification);
}

void TQelNotificationCenterBase::DoShow(TQelNotification &)
{
}

void TQelNotificationCenterBase::DoClick(const QString &AName)
{
    if (FOnClick)
        FOnClick(this, AName);
}

void TQelNotificationCenterBase::ShowAlert(TMsgDlgType AKind, const QString &AText,
                                           const QString &ACaption, const QString &AName,
                                           const QString &AImageName, bool AEnableSound)
{
    std::unique_ptr<TQelNotification> LNotification = CreateNotification();
    // A created notification reaches the queue even when filling it failed.
    std::exception_ptr LError;
    if (LNotification) {
        try {
            LNotification->SetKind(AKind);
            LNotification->SetName(AName);
            // An empty caption is replaced by the standard one for the kind, so the title names at
            // least the sort of message.
            LNotification->SetTitle(ACaption.isEmpty() ? MsgDlgTypeCaption(AKind) : ACaption);
            LNotification->SetText(AText);
            LNotification->SetEnableSound(AEnableSound);
            LNotification->SetImageName(AImageName);
        } catch (...) {
            LError = std::current_exception();
        }
    }
    FNotifications.HPushItem(std::move(LNotification));
    if (LError)
        std::rethrow_exception(LError);
}

void TQelNotificationCenterBase::ShowError(const QString &AText, const QString &ACaption,
                                           const QString &AName, const QString &AImageName)
{
    ShowAlert(TMsgDlgType::mtError, AText, ACaption, AName, AImageName, true);
}

void TQelNotificationCenterBase::ShowInfo(const QString &AText, const QString &ACaption,
                                          const QString &AName, const QString &AImageName)
{
    ShowAlert(TMsgDlgType::mtInformation, AText, ACaption, AName, AImageName, true);
}

void TQelNotificationCenterBase::ShowWarning(const QString &AText, const QString &ACaption,
                                             const QString &AName, const QString &AImageName)
{
    ShowAlert(TMsgDlgType::mtWarning, AText, ACaption, AName, AImageName, true);
}

void TQelNotificationCenterBase::ShowSuccess(const QString &AText, const QString &ACaption,
                                             const QString &AName, const QString &AImageName)
{
    // Success travels as mtConfirmation, the kind that stands for it in a notification.
    ShowAlert(TMsgDlgType::mtConfirmation, AText, ACaption, AName, AImageName, true);
}
