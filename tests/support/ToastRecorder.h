#pragma once

#include <mutex>

#include <QStringList>

#include "Qel.MainThread.h"
#include "Qel.Notification.h"

namespace qel::test {

// Records the text of each toast it is asked to show, and whether all came on the main thread.
class TToastRecorder final : public TQelNotificationCenterBase
{
public:
    ~TToastRecorder() override { StopNotifications(); }
    QString NotificationCenterID() const override { return QStringLiteral("Test"); }
    std::unique_ptr<TQelNotification> CreateNotification() override
    {
        return std::make_unique<TQelNotification>();
    }
    void Cancel(const QString &) override {}
    void CancelAll() override {}

    QStringList Texts()
    {
        std::lock_guard lock(FLock);
        return FTexts;
    }
    bool AllOnMainThread()
    {
        std::lock_guard lock(FLock);
        return FAllOnMain;
    }

protected:
    void DoShow(TQelNotification &ANotification) override
    {
        std::lock_guard lock(FLock);
        FTexts << ANotification.Text();
        FAllOnMain = FAllOnMain && TMainThread::IsMainThread();
    }

private:
    std::mutex FLock;
    QStringList FTexts;
    bool FAllOnMain = true;
};
} // namespace qel::test
