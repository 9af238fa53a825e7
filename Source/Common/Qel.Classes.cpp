#include "Qel.Classes.h"

#include <mutex>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

#include "Qel.Assert.h"
#include "Qel.Logs.h"
#include "Qel.Task.h"

namespace {

constexpr int KStepMs = 100;

// Held while a helper thread clears its owner's variable and while HTerminate uses it, so the
// thread cannot free itself between HTerminate's read and its call.
std::mutex &SelfPointerLock()
{
    static std::mutex LLock;
    return LLock;
}

// Clears the owner's variable when the helper thread's body is left, however it is left.
class TSelfPointerClear final
{
public:
    TSelfPointerClear(TThreadSelfPointer *ASelfPointer, TThread *AThread)
        : FSelfPointer(ASelfPointer), FThread(AThread)
    {
    }
    ~TSelfPointerClear()
    {
        if (!FSelfPointer)
            return;
        {
            std::lock_guard LGuard(SelfPointerLock());
            TThread *LExpected = FThread;
            FSelfPointer->compare_exchange_strong(LExpected, nullptr);
        }
        TMainThread::Wake();
    }
    Q_DISABLE_COPY_MOVE(TSelfPointerClear)

private:
    TThreadSelfPointer *FSelfPointer;
    TThread *FThread;
};

QString ResourcePath(const QString &AName)
{
    if (AName.isEmpty())
        return QString();
    const QString LPath = AName.startsWith(QLatin1Char(':')) ? AName : QStringLiteral(":/") + AName;
    if (QFileInfo(LPath).isFile())
        return LPath;
    const QFileInfo LInfo(LPath);
    const QDir LDir(LInfo.path());
    const QStringList LEntries = LDir.entryList(QDir::Files);
    for (const QString &LEntry : LEntries)
        if (LEntry.compare(LInfo.fileName(), Qt::CaseInsensitive) == 0)
            return LDir.filePath(LEntry);
    return QString();
}

} // namespace

bool TThreadHelper::HIsMainThread(const TThread *AThread)
{
    return AThread && AThread->IsMainThreadObject();
}

bool TThreadHelper::HIsTerminated(const TThread *AThread)
{
    return !AThread || AThread->Terminated();
}

int TThreadHelper::HGetReturnValue(const TThread *AThread)
{
    return AThread ? AThread->ReturnValue() : 0;
}

void TThreadHelper::HSetReturnValue(TThread *AThread, int AValue)
{
    if (AThread)
        AThread->SetReturnValue(AValue);
}

bool TThreadHelper::IsWorking(const TThread *AThread)
{
    return AThread && !AThread->Finished();
}

void TThreadHelper::HSynchronize(TThread *AThis, const std::function<void()> &AProc)
{
    TThread::Synchronize(AThis, AProc);
}

void TThreadHelper::HSynchronize(TThread *, TThread *AThread, const std::function<void()> &AProc)
{
    TThread::Synchronize(AThread, AProc);
}

void TThreadHelper::HTerminateInDll(TThread *)
{
}

bool TThreadHelper::HWait(const TThread *AThread, const std::function<bool()> &ABreakFunc)
{
    if (!ABreakFunc)
        return false;
    for (;;) {
        if (HIsTerminated(AThread))
            return false;
        if (ABreakFunc())
            return true;
        TMainThread::Sleep(KStepMs);
    }
}

bool TThreadHelper::HSleep(const TThread *AThread, int ATimeout)
{
    if (ATimeout <= 0)
        return false;
    QElapsedTimer LTimer;
    LTimer.start();
    for (;;) {
        if (HIsTerminated(AThread))
            return false;
        if (LTimer.elapsed() >= ATimeout)
            return true;
        TMainThread::Sleep(KStepMs);
    }
}

TThread *TThreadHelper::HCreateLoop(const QString &ADebugThreadName,
                                    std::function<void()> ALoopProc,
                                    TThreadSelfPointer *ASelfPointer)
{
    qel::Assert(bool(ALoopProc));
    TThread *LThread = TThread::CreateAnonymousThread(
        [ADebugThreadName, ALoopProc = std::move(ALoopProc), ASelfPointer] {
            TThread *LSelf = TThread::CurrentThread();
            TSelfPointerClear LClear(ASelfPointer, LSelf);
            try {
                while (!LSelf->Terminated()) {
                    try {
                        ALoopProc();
                    } catch (const EQelException &) {
                        // The loop's work logs what it needs to; the loop goes on.
                    }
                    std::this_thread::yield();
                }
            } catch (...) {
                Log::e(ADebugThreadName % QStringLiteral(": loop thread ended by an exception: ") %
                       qel::ExceptionMessage(std::current_exception()));
                throw;
            }
        });
    LThread->SetName(ADebugThreadName);
    if (ASelfPointer)
        ASelfPointer->store(LThread);
    LThread->Start();
    return LThread;
}

TThread *TThreadHelper::HExecuteSyncronized(const QString &ADebugThreadName,
                                            std::function<void()> AProc, bool AWait,
                                            TThreadSelfPointer *ASelfPointer)
{
    if (!AProc)
        return nullptr;
    auto LError = std::make_shared<std::exception_ptr>();
    TThread *LThread =
        TThread::CreateAnonymousThread([AProc = std::move(AProc), AWait, ASelfPointer, LError] {
            TSelfPointerClear LClear(ASelfPointer, TThread::CurrentThread());
            if (AWait) {
                try {
                    TMainThread::Sync(AProc);
                } catch (...) {
                    *LError = std::current_exception();
                }
                return;
            }
            // Nobody waits: the failure belongs to the main thread, where it happened.
            TMainThread::Sync([&AProc] {
                try {
                    AProc();
                } catch (...) {
                    ShowAppException(std::current_exception());
                }
            });
        });
    LThread->SetName(ADebugThreadName);
    LThread->SetFreeOnTerminate(!AWait);
    if (ASelfPointer)
        ASelfPointer->store(LThread);
    LThread->Start();
    if (!AWait)
        return LThread;
    LThread->WaitFor();
    delete LThread;
    if (*LError)
        std::rethrow_exception(*LError);
    return nullptr;
}

void TThreadHelper::HTerminate(TThreadSelfPointer &ASelfPointer)
{
    std::lock_guard LGuard(SelfPointerLock());
    if (TThread *LThread = ASelfPointer.load())
        LThread->Terminate();
}

bool TThreadHelper::HWaitCleared(TThreadSelfPointer &ASelfPointer, int ATimeoutMs)
{
    return TMainThread::WaitFor([&ASelfPointer] { return ASelfPointer.load() == nullptr; },
                                ATimeoutMs);
}

TQelThread::~TQelThread()
{
    HTerminateInDll();
}

bool StringsAddUnique(QStringList &AList, const QString &AText, Qt::CaseSensitivity ACase)
{
    if (AList.contains(AText, ACase))
        return false;
    AList.append(AText);
    return true;
}

void StringsAssignList(QStringList &AList, const QStringList &ATexts)
{
    AList = ATexts;
}

void StringsTrimLines(QStringList &AList)
{
    QStringList LResult;
    LResult.reserve(AList.size());
    for (const QString &LLine : std::as_const(AList)) {
        qsizetype LStart = 0;
        qsizetype LEnd = LLine.size();
        while (LStart < LEnd && LLine.at(LStart).unicode() <= 32)
            ++LStart;
        while (LEnd > LStart && LLine.at(LEnd - 1).unicode() <= 32)
            --LEnd;
        if (LEnd > LStart)
            LResult.append(LLine.mid(LStart, LEnd - LStart));
    }
    AList = LResult;
}

bool RCDataExists(const QString &AName)
{
    return !ResourcePath(AName).isEmpty();
}

std::unique_ptr<QIODevice> CreateRCDataStream(const QString &AName)
{
    const QString LPath = ResourcePath(AName);
    auto LFile = std::make_unique<QFile>(LPath);
    if (LPath.isEmpty() || !LFile->open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(AName));
    return LFile;
}

QString HGetFullNamePath(const QObject *AObject)
{
    QStringList LParts;
    for (const QObject *LObject = AObject; LObject; LObject = LObject->parent()) {
        const QString LName = LObject->objectName();
        LParts.prepend(LName.isEmpty()
                           ? QStringLiteral("(") +
                                 QString::fromLatin1(LObject->metaObject()->className()) +
                                 QStringLiteral(")")
                           : LName);
    }
    return LParts.join(QLatin1Char('.'));
}
