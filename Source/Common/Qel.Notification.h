#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <QString>
#include <QUuid>

#include "Qel.Classes.h"
#include "Qel.Generics.h"
#include "Qel.SysUtils.h"
#include "Qel.UITypes.h"

// One toast: information, success (confirmation), warning or error.
class TQelNotification
{
public:
    TQelNotification() = default;
    virtual ~TQelNotification() = default;
    Q_DISABLE_COPY_MOVE(TQelNotification)

    // Copies all six properties.
    virtual void Assign(const TQelNotification &ASource);

    // A toast with the same name replaces the one on screen; Cancel finds it by this name.
    QString Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    TMsgDlgType Kind() const { return FKind; }
    void SetKind(TMsgDlgType AValue) { FKind = AValue; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &AValue) { FTitle = AValue; }
    QString Text() const { return FText; }
    void SetText(const QString &AValue) { FText = AValue; }
    bool EnableSound() const { return FEnableSound; }
    void SetEnableSound(bool AValue) { FEnableSound = AValue; }
    // A picture shown instead of the kind's icon.
    QString ImageName() const { return FImageName; }
    void SetImageName(const QString &AValue) { FImageName = AValue; }

private:
    QString FName;
    TMsgDlgType FKind = TMsgDlgType::mtInformation;
    QString FTitle;
    QString FText;
    bool FEnableSound = true;
    QString FImageName;
};

// The toast centre. ShowAlert and its short forms may be called from any thread and never
// wait for the toast; Show, Cancel and CancelAll run on the main thread.
class IQelNotificationCenter : public virtual IInterface
{
    QEL_INTERFACE(IQelNotificationCenter, "{A0506C02-7DA1-43C5-B38F-E41B2CB2461D}")
public:
    // A new notification of the centre's own kind, the caller's until handed over.
    virtual std::unique_ptr<TQelNotification> CreateNotification() = 0;
    // Shows ANotification now (main thread); the caller keeps the object.
    virtual void Show(TQelNotification *ANotification) = 0;
    virtual void Cancel(const QString &AName) = 0;
    virtual void CancelAll() = 0;
    virtual void ShowAlert(TMsgDlgType AKind, const QString &AText, const QString &ACaption,
                           const QString &AName, const QString &AImageName, bool AEnableSound) = 0;
    virtual void ShowError(const QString &AText, const QString &ACaption = QString(),
                           const QString &AName = QString(),
                           const QString &AImageName = QString()) = 0;
    virtual void ShowInfo(const QString &AText, const QString &ACaption = QString(),
                          const QString &AName = QString(),
                          const QString &AImageName = QString()) = 0;
    virtual void ShowWarning(const QString &AText, const QString &ACaption = QString(),
                             const QString &AName = QString(),
                             const QString &AImageName = QString()) = 0;
    virtual void ShowSuccess(const QString &AText, const QString &ACaption = QString(),
                             const QString &AName = QString(),
                             const QString &AImageName = QString()) = 0;
};

// Called on the main thread before a toast is shown; clearing AAllow suppresses it.
using TNotificationBeforeShowProc =
    std::function<void(TQelNotification &ANotification, bool &AAllow)>;
// The user clicked the toast named AName.
using TNotificationClickEvent = std::function<void(const void *ASender, const QString &AName)>;

class TQelNotificationCenterBase;

namespace qel {
// Lets a hand-over queued to the main thread find out whether its centre still exists.
struct TNotificationCenterGuard
{
    std::recursive_mutex Lock;
    TQelNotificationCenterBase *Center = nullptr;
};
} // namespace qel

// Requests pass a queue of 500 and one loop thread, which hands each toast to the main thread in
// request order. Descendants put toasts on screen in DoShow.
class TQelNotificationCenterBase : public IQelNotificationCenter, public IQelThreadOwner
{
public:
    static constexpr int QueueDepth = 500;
    static constexpr int PushTimeout = 3000;
    // The loop waits for the next request however long it takes: the queue's shut-down, which
    // always comes before the loop's end, wakes it.
    static constexpr int PopTimeout = qel::Infinite;

    TQelNotificationCenterBase();
    // Toasts still queued, or handed to the main thread and not yet run, are never shown.
    ~TQelNotificationCenterBase() override;
    Q_DISABLE_COPY_MOVE(TQelNotificationCenterBase)

    // The centre's identifying text ("Internal" for the in-app centre).
    virtual QString NotificationCenterID() const = 0;

    void Show(TQelNotification *ANotification) override;
    // Raises EAssertionFailed when the request could not be queued within 3000 ms.
    void ShowAlert(TMsgDlgType AKind, const QString &AText, const QString &ACaption,
                   const QString &AName, const QString &AImageName, bool AEnableSound) override;
    void ShowError(const QString &AText, const QString &ACaption = QString(),
                   const QString &AName = QString(),
                   const QString &AImageName = QString()) override;
    void ShowInfo(const QString &AText, const QString &ACaption = QString(),
                  const QString &AName = QString(), const QString &AImageName = QString()) override;
    void ShowWarning(const QString &AText, const QString &ACaption = QString(),
                     const QString &AName = QString(),
                     const QString &AImageName = QString()) override;
    void ShowSuccess(const QString &AText, const QString &ACaption = QString(),
                     const QString &AName = QString(),
                     const QString &AImageName = QString()) override;

    // The queue takes no request any more (a new one raises) and the loop thread ends; toasts
    // already handed to the main thread still show until StopNotifications.
    void RequestStop() override;

    // Called by the screen side when the user clicks a toast.
    virtual void DoClick(const QString &AName);

    const TNotificationBeforeShowProc &OnBeforeShowProc() const { return FOnBeforeShowProc; }
    void SetOnBeforeShowProc(TNotificationBeforeShowProc AValue)
    {
        FOnBeforeShowProc = std::move(AValue);
    }
    const TNotificationClickEvent &OnClick() const { return FOnClick; }
    void SetOnClick(TNotificationClickEvent AValue) { FOnClick = std::move(AValue); }

    // Requests waiting in the queue (diagnostics and tests).
    int QueuedCount() const { return FNotifications.QueueSize(); }

protected:
    // Puts a notification on screen; must not keep the object. The base does nothing.
    virtual void DoShow(TQelNotification &ANotification);
    // Ends the queue and the loop thread and drops what is pending. The destructor calls it; a
    // descendant whose DoShow needs its own state calls it first in its own destructor.
    void StopNotifications();

private:
    void LoopRound();

    TNotificationBeforeShowProc FOnBeforeShowProc;
    TNotificationClickEvent FOnClick;
    TThreadSelfPointer FThread{nullptr};
    TQelThreadedQueue<std::unique_ptr<TQelNotification>> FNotifications{QueueDepth, PushTimeout,
                                                                        PopTimeout};
    std::shared_ptr<qel::TNotificationCenterGuard> FGuard;
    bool FStopped = false;
};
