/*
 * Gives tests a notification centre that records toasts instead of showing them. A TToastScope
 * registers it with the platform services, code under test then finds it through the interface,
 * and the test reads the result from Centre. The Show methods all end in the same list, so its
 * order is the order of the calls.
 */
#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "Qel.FMX.Platform.h"
#include "Qel.Notification.h"

namespace apptest {
// Only kind and text are kept; titles and the other arguments are dropped.
struct TToast
{
    TMsgDlgType Kind;
    QString Text;
};

// A toast centre that keeps what it is asked to show, at once and on the caller's thread.
class TRecordingToasts final : public IQelNotificationCenter
{
public:
    std::vector<TToast> Toasts;

    std::unique_ptr<TQelNotification> CreateNotification() override
    {
        return std::make_unique<TQelNotification>();
    }
    // Copies what it needs from the notification and keeps no pointer, so ownership stays with the
    // caller.
    void Show(TQelNotification *ANotification) override
    {
        Toasts.push_back({ANotification->Kind(), ANotification->Text()});
    }
    // Cancelling removes nothing, so a toast that was shown and then cancelled still counts as
    // recorded.
    void Cancel(const QString &) override {}
    void CancelAll() override {}
    void ShowAlert(TMsgDlgType AKind, const QString &AText, const QString &, const QString &,
                   const QString &, bool) override
    {
        Toasts.push_back({AKind, AText});
    }
    void ShowError(const QString &AText, const QString &, const QString &, const QString &) override
    {
        Toasts.push_back({TMsgDlgType::mtError, AText});
    }
    void ShowInfo(const QString &AText, const QString &, const QString &, const QString &) override
    {
        Toasts.push_back({TMsgDlgType::mtInformation, AText});
    }
    void ShowWarning(const QString &AText, const QString &, const QString &,
                     const QString &) override
    {
        Toasts.push_back({TMsgDlgType::mtWarning, AText});
    }
    // Success is recorded as mtConfirmation; ask Texts for that kind to find it.
    void ShowSuccess(const QString &AText, const QString &, const QString &,
                     const QString &) override
    {
        Toasts.push_back({TMsgDlgType::mtConfirmation, AText});
    }

    // Returns the texts of one kind, oldest first and with duplicates kept.
    QStringList Texts(TMsgDlgType AKind) const
    {
        QStringList texts;
        for (const TToast &toast : Toasts)
            if (toast.Kind == AKind)
                texts.append(toast.Text);
        return texts;
    }
};

// Registers a recording centre as the platform's toast centre for the scope's life.
class TToastScope final
{
public:
    TToastScope() : Centre(std::make_shared<TRecordingToasts>())
    {
        // Replacing works whether or not a centre is registered. The registry gets the same shared
        // object as Centre, so the test sees each toast as it arrives.
        PlatformServiceReplace(IQelNotificationCenter::IID(), Centre);
    }
    // Leaves no centre registered; one that was there before the scope does not come back.
    ~TToastScope() { PlatformServiceRemove(IQelNotificationCenter::IID()); }
    // A copy would unregister the centre when it died, while the first scope was still in use.
    Q_DISABLE_COPY_MOVE(TToastScope)

    std::shared_ptr<TRecordingToasts> Centre;
};
} // namespace apptest
