#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "CaptureLog.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Notification.h"
#include "Qel.Services.h"
#include "Shopify.Classes.h"
#include "Shopify.MutationController.h"
#include "Shopify.Tasks.h"
#include "Shopify.ThrottleManager.h"
#include "ToastRecorder.h"

namespace {
// Threads of this process whose system name starts with AName.
int ThreadsNamed(const QString &AName)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).startsWith(AName))
            ++count;
    }
    return count;
}

struct TOwnerCase
{
    const char *Name;
    const char *ThreadName; // as the system shows it (15 characters at most)
    std::function<std::shared_ptr<IQelThreadOwner>()> Make;
};

void PrintTo(const TOwnerCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

std::shared_ptr<IQelThreadOwner> RefillingThrottle()
{
    auto manager = std::make_shared<TThrottleManager>(60000);
    // The refill thread starts with the first reply.
    TMessageManager::DefaultManager().SendMessage(nullptr, new TMessageThrottleSetNewValue(10));
    return manager;
}

// The shut-down asks every such service before it frees the first: each thread must end on
// the request alone, while its service still exists, so the later destructor finds it done.
class ServiceThreadStop : public ::testing::TestWithParam<TOwnerCase>
{
};

TEST_P(ServiceThreadStop, RequestEndsTheThreadBeforeTheServiceIsFreed)
{
    const QString name = QString::fromLatin1(GetParam().ThreadName);
    ASSERT_EQ(ThreadsNamed(name), 0);
    std::shared_ptr<IQelThreadOwner> service = GetParam().Make();
    ASSERT_TRUE(TMainThread::WaitFor([&] { return ThreadsNamed(name) == 1; }, 10000));
    service->RequestStop();
    service->RequestStop();
    EXPECT_TRUE(TMainThread::WaitFor([&] { return ThreadsNamed(name) == 0; }, 10000))
        << "the thread waits for the destructor";
    service.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Services, ServiceThreadStop,
    ::testing::Values(TOwnerCase{"MutationController", "TMutationContro",
                                 [] { return std::make_shared<TMutationController>(); }},
                      TOwnerCase{"TaskManager", "TTaskManager",
                                 [] { return std::make_shared<TTaskManager>(); }},
                      TOwnerCase{"ThrottleManager", "TThrottleManage", RefillingThrottle},
                      TOwnerCase{"NotificationCenter", "TQelNotificatio",
                                 [] { return std::make_shared<qel::test::TToastRecorder>(); }}),
    [](const ::testing::TestParamInfo<TOwnerCase> &AInfo) { return AInfo.param.Name; });

// Holds the queue until it is cancelled, so the items behind it are still waiting.
class TBlockingItem final : public TMutationItem
{
public:
    static inline std::atomic<bool> Running{false};
    void RunTask() override
    {
        Running = true;
        while (!Cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

// Asked to stop first, the controller still names what it frees unsent, and refuses more.
TEST(ServiceThreadStopMutations, TheDestructorStillLogsWhatWasNotSent)
{
    auto log = std::make_shared<qel::test::TCaptureLog>();
    Log::Finalize();
    TQelServices::Add<ILoggingService>(log);
    {
        auto controller = std::make_shared<TMutationController>();
        auto blocking = controller->CreateItemOf<TBlockingItem>();
        blocking->SetMutationName(QStringLiteral("productUpdate"));
        ASSERT_TRUE(controller->AddItem(std::move(blocking)));
        ASSERT_TRUE(TMainThread::WaitFor([] { return TBlockingItem::Running.load(); }, 10000));
        for (const char *name : {"productDelete", "tagsAdd"}) {
            auto item = controller->CreateItem();
            item->SetMutationName(QString::fromLatin1(name));
            ASSERT_TRUE(controller->AddItem(std::move(item)));
        }
        controller->RequestStop();
        EXPECT_FALSE(controller->AddItem(controller->CreateItem()));
    }
    TQelServices::Remove(ILoggingService::IID());
    Log::Finalize();
    EXPECT_TRUE(log->Lines().contains(
        QStringLiteral("TMutationController: 2 mutations freed unsent: productDelete, tagsAdd")))
        << log->Lines().join(QLatin1Char('\n')).toStdString();
}
} // namespace
