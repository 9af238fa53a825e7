/*
 * Stacks notification toasts upward from the bottom right corner of the primary display's work
 * area. The centre owns the toasts in a list kept oldest first, and its methods take FLock around
 * their work on that list. Showing a notification reuses the toast that bears its name or appends
 * a new one on top of the stack. When a toast reports itself closed, it leaves the list and the
 * others move down, while a click reaches the program later through the main thread's queue.
 */
#include "Qel.Notification.Internal.h"

#include <algorithm>
#include <cmath>

#include <QApplication>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Form.Notification.h"
#include "Qel.MainThread.h"

namespace {
// The length times the window's scale, rounded.
int Scaled(const QWidget *AWindow, int ALength)
{
    return int(std::lround(double(ALength) * double(GetSceneScale(AWindow))));
}

int WorkAreaBottom(const QRect &AWorkArea)
{
    // Not QRect::bottom(), which is one less than y plus height.
    return AWorkArea.y() + AWorkArea.height();
}

int WorkAreaRight(const QRect &AWorkArea)
{
    return AWorkArea.x() + AWorkArea.width();
}

// The left edge of a toast at the work area's right edge; never left of the area.
int ToastLeft(const QRect &AWorkArea, const QWidget *AToast)
{
    // With an area 1920 wide at x 0 and a toast 300 wide at scale 1.5, the left edge is 1920 - 450
    // = 1470.
    return std::max(AWorkArea.x(), WorkAreaRight(AWorkArea) - Scaled(AToast, AToast->width()));
}

// The top of a toast that stands on ABottom: on another toast it overlaps that one by 2 (their
// transparent margins); the lowest stands on the work area's bottom, its window wholly inside
// the area. Never above the area.
int ToastTop(const QRect &AWorkArea, const QWidget *AToast, int ABottom, bool AOnToast)
{
    const int overlap = AOnToast ? 2 : 0;
    // With a bottom of 1040, scale 1 and toasts 100 high, the lowest top is 940 and the next 940 -
    // 98 = 842. The overlap is taken off before scaling, so it grows with the scale.
    return std::max(AWorkArea.y(), ABottom - Scaled(AToast, AToast->height() - overlap));
}
} // namespace

void TQelNotificationInternal::Assign(const TQelNotification &ASource)
{
    TQelNotification::Assign(ASource);
    // A source of the plain type carries no timeout, so the present one stays.
    if (const auto *internal = dynamic_cast<const TQelNotificationInternal *>(&ASource))
        FShowTimeout = internal->FShowTimeout;
}

TQelNotificationCenterInternal::TQelNotificationCenterInternal() = default;

TQelNotificationCenterInternal::~TQelNotificationCenterInternal()
{
    StopNotifications();
    std::lock_guard lock(FLock);
    // Queued clicks hold a weak reference to this token; once it is gone they do nothing instead
    // of calling into a destroyed centre.
    FAlive.reset();
    FActiveAlerts.clear();
}

std::unique_ptr<TQelNotification> TQelNotificationCenterInternal::CreateNotification()
{
    // DoShow finds the show timeout only in this derived type.
    return std::make_unique<TQelNotificationInternal>();
}

std::vector<TFormNotification *> TQelNotificationCenterInternal::ActiveAlerts() const
{
    // The pointers are borrowed: the list keeps ownership, and one dangles once its toast is
    // closed or cancelled.
    std::lock_guard lock(FLock);
    std::vector<TFormNotification *> alerts;
    for (const auto &alert : FActiveAlerts)
        alerts.push_back(alert.get());
    return alerts;
}

void TQelNotificationCenterInternal::DoShow(TQelNotification &ANotification)
{
    std::lock_guard lock(FLock);
    const QString name = ANotification.Name();

    // The newest toast the user left in the stack, unless it is the one to be reused.
    bool hasStackTop = false;
    int stackTop = 0;
    for (auto it = FActiveAlerts.rbegin(); it != FActiveAlerts.rend(); ++it)
        if (!(*it)->IsUserMovedOrResized()) {
            // A toast about to be reused keeps its place, so no stack top is needed then.
            if (name.isEmpty() || (*it)->TagString() != name) {
                hasStackTop = true;
                stackTop = (*it)->y();
            }
            break;
        }

    TFormNotification *alert = nullptr;
    // Unnamed notifications never match, so each gets a toast of its own.
    if (!name.isEmpty())
        for (const auto &known : FActiveAlerts)
            if (known->TagString() == name) {
                alert = known.get();
                break;
            }
    const bool isNew = alert == nullptr;
    if (isNew) {
        auto created = std::make_unique<TFormNotification>();
        created->SetOnClosed([this](TFormNotification *ASender) { OnAlertClosed(ASender); });
        created->SetOnUserClick([this](TFormNotification *ASender) { OnAlertClick(ASender); });
        created->SetTagString(name);
        alert = created.get();
        FActiveAlerts.push_back(std::move(created));
    }

    alert->ApplyNotification(ANotification);
    if (const auto *internal = dynamic_cast<const TQelNotificationInternal *>(&ANotification))
        alert->StopShowTimer().setInterval(internal->ShowTimeout());

    if (isNew) {
        const QRect workArea = GetPrimaryDisplay().WorkArea;
        if (!hasStackTop)
            stackTop = WorkAreaBottom(workArea);
        ShowFormKeepActive(alert);
        alert->FixShow();
        // Placed only after showing, because the position is worked out from the size the toast
        // has by then.
        alert->NewPosition(ToastLeft(workArea, alert),
                           ToastTop(workArea, alert, stackTop, hasStackTop), false);
    }
    if (ANotification.EnableSound())
        QApplication::beep();
}

void TQelNotificationCenterInternal::Cancel(const QString &AName)
{
    std::unique_ptr<TFormNotification> found;
    {
        std::lock_guard lock(FLock);
        const auto it =
            std::find_if(FActiveAlerts.begin(), FActiveAlerts.end(),
                         [&AName](const auto &alert) { return alert->TagString() == AName; });
        if (it == FActiveAlerts.end())
            return;
        // Taken out under the lock but destroyed after it is released, so the toast's destructor
        // does not run with FLock held.
        found = std::move(*it);
        FActiveAlerts.erase(it);
    }
    found.reset();
}

void TQelNotificationCenterInternal::CancelAll()
{
    std::vector<std::unique_ptr<TFormNotification>> alerts;
    {
        std::lock_guard lock(FLock);
        alerts.swap(FActiveAlerts);
    }
    alerts.clear();
}

// A toast no longer in the list is ignored. Ownership is released before the erase, which would
// otherwise delete the toast during its own callback.
void TQelNotificationCenterInternal::OnAlertClosed(TFormNotification *ASender)
{
    std::lock_guard lock(FLock);
    const auto it = std::find_if(FActiveAlerts.begin(), FActiveAlerts.end(),
                                 [ASender](const auto &alert) { return alert.get() == ASender; });
    if (it == FActiveAlerts.end())
        return;
    // A closed toast frees itself.
    (void)it->release();
    FActiveAlerts.erase(it);
    Restack();
}

// Expects the caller to hold FLock. Runs from oldest to newest, each top serving as the next
// toast's bottom; toasts that are hidden or were moved by the user take no place in the stack.
void TQelNotificationCenterInternal::Restack()
{
    const QRect workArea = GetPrimaryDisplay().WorkArea;
    int top = WorkAreaBottom(workArea);
    bool onToast = false;
    for (const auto &alert : FActiveAlerts) {
        if (alert->IsUserMovedOrResized() || !alert->isVisible())
            continue;
        top = ToastTop(workArea, alert.get(), top, onToast);
        onToast = true;
        alert->NewPosition(ToastLeft(workArea, alert.get()), top, true);
    }
}

void TQelNotificationCenterInternal::OnAlertClick(TFormNotification *ASender)
{
    // Copied before closing, since the queued call must not touch the toast.
    const QString name = ASender->TagString();
    ASender->CloseByOwn();
    // Raised after the current event has finished: the toast is gone by then.
    std::weak_ptr<char> alive = FAlive;
    TMainThread::Queue([this, alive, name] {
        if (alive.lock())
            DoClick(name);
    });
}
