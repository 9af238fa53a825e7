#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QString>

#include "Qel.Notification.h"

class TFormNotification;

// A notification of the in-app centre: how long its toast stays.
class TQelNotificationInternal : public TQelNotification
{
public:
    static constexpr int DefaultShowTimeout = 10000;

    void Assign(const TQelNotification &ASource) override;

    // Milliseconds.
    int ShowTimeout() const { return FShowTimeout; }
    void SetShowTimeout(int AValue) { FShowTimeout = AValue; }

private:
    int FShowTimeout = DefaultShowTimeout;
};

// The in-app centre: each notification is a toast window, stacked upward from the bottom
// right corner of the primary display's work area. Main thread only.
class TQelNotificationCenterInternal : public TQelNotificationCenterBase
{
public:
    TQelNotificationCenterInternal();
    // Stops the queue first, then frees the toasts.
    ~TQelNotificationCenterInternal() override;
    Q_DISABLE_COPY_MOVE(TQelNotificationCenterInternal)

    QString NotificationCenterID() const override { return QStringLiteral("Internal"); }
    std::unique_ptr<TQelNotification> CreateNotification() override;
    // Destroys the first toast with that name (case-sensitive); the others keep their places.
    void Cancel(const QString &AName) override;
    void CancelAll() override;

    // The toasts known, oldest first.
    std::vector<TFormNotification *> ActiveAlerts() const;

protected:
    void DoShow(TQelNotification &ANotification) override;

private:
    void OnAlertClosed(TFormNotification *ASender);
    void OnAlertClick(TFormNotification *ASender);
    void Restack();

    mutable std::recursive_mutex FLock;
    std::vector<std::unique_ptr<TFormNotification>> FActiveAlerts;
    // Lets a queued click hand-over find out whether the centre still exists.
    std::shared_ptr<char> FAlive = std::make_shared<char>(0);
};
