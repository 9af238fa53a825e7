/*
 * Implements the thread helpers, string list helpers, resource lookup and object path. The helper
 * threads share one protocol: the owner's variable is set before the thread starts, and a
 * TSelfPointerClear inside the thread's body clears it at the end. HTerminate and that clearing
 * take the same lock, and HWaitCleared watches for the cleared variable. An owner therefore calls
 * HTerminate first and HWaitCleared after it, and never uses the thread pointer directly once the
 * thread may have ended.
 */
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

// The pause between two checks in HWait and HSleep, and so roughly how late they notice a
// termination.
constexpr int KStepMs = 100;

// Held while a helper thread clears its owner's variable and while HTerminate uses it, so the
// thread cannot free itself between HTerminate's read and its call.
std::mutex &SelfPointerLock()
{
    static std::mutex lock;
    return lock;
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
            std::lock_guard guard(SelfPointerLock());
            TThread *expected = FThread;
            // Clears the variable only while it still holds this thread; if the owner has stored a
            // newer thread meanwhile, that one stays.
            FSelfPointer->compare_exchange_strong(expected, nullptr);
        }
        // Comes after the variable is cleared, so that a main thread woken in HWaitCleared finds
        // the new value.
        TMainThread::Wake();
    }
    Q_DISABLE_COPY_MOVE(TSelfPointerClear)

private:
    TThreadSelfPointer *FSelfPointer;
    TThread *FThread;
};

// Turns a resource name into the path of an existing file, or an empty string. The exact name is
// tried first; only then is its directory searched without regard to case. With a resource
// ":/LOGO", the name "logo" becomes ":/logo", is not found as such and is matched by the search.
// The directory part itself must be spelled exactly.
QString ResourcePath(const QString &AName)
{
    if (AName.isEmpty())
        return QString();
    const QString path = AName.startsWith(QLatin1Char(':')) ? AName : QStringLiteral(":/") + AName;
    if (QFileInfo(path).isFile())
        return path;
    const QFileInfo info(path);
    const QDir dir(info.path());
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &entry : entries)
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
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

// Independent of HIsTerminated: termination is only a request, so a thread can be terminated and
// still working.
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
        // Asked before ABreakFunc, so a terminated thread gets false even when the condition
        // already holds.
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
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (HIsTerminated(AThread))
            return false;
        // Checked once per step, so the sleep can run over by up to about one step: 250 ms is
        // passed at the check near 300 ms.
        if (timer.elapsed() >= ATimeout)
            return true;
        TMainThread::Sleep(KStepMs);
    }
}

TThread *TThreadHelper::HCreateLoop(const QString &ADebugThreadName,
                                    std::function<void()> ALoopProc,
                                    TThreadSelfPointer *ASelfPointer)
{
    qel::Assert(bool(ALoopProc));
    TThread *thread = TThread::CreateAnonymousThread(
        [ADebugThreadName, ALoopProc = std::move(ALoopProc), ASelfPointer] {
            TThread *self = TThread::CurrentThread();
            // Declared outside the try block, so when the loop fails the variable is cleared only
            // after the log entry is written.
            TSelfPointerClear clear(ASelfPointer, self);
            try {
                while (!self->Terminated()) {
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
    thread->SetName(ADebugThreadName);
    // Must come before Start: a thread that ended at once would clear the variable first, and the
    // owner would then be left with a pointer to a freed thread.
    if (ASelfPointer)
        ASelfPointer->store(thread);
    thread->Start();
    return thread;
}

TThread *TThreadHelper::HExecuteSyncronized(const QString &ADebugThreadName,
                                            std::function<void()> AProc, bool AWait,
                                            TThreadSelfPointer *ASelfPointer)
{
    if (!AProc)
        return nullptr;
    // Carries AProc's exception from the helper thread to the waiting caller. It is shared, so it
    // lives as long as either side needs it.
    auto error = std::make_shared<std::exception_ptr>();
    TThread *thread =
        TThread::CreateAnonymousThread([AProc = std::move(AProc), AWait, ASelfPointer, error] {
            TSelfPointerClear clear(ASelfPointer, TThread::CurrentThread());
            if (AWait) {
                try {
                    // Sync passes on what AProc raised; it is kept here so that it does not leave
                    // the thread's body.
                    TMainThread::Sync(AProc);
                } catch (...) {
                    *error = std::current_exception();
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
    thread->SetName(ADebugThreadName);
    // With AWait the object must outlive its thread, because WaitFor and delete below still use
    // it.
    thread->SetFreeOnTerminate(!AWait);
    if (ASelfPointer)
        ASelfPointer->store(thread);
    thread->Start();
    if (!AWait)
        return thread;
    thread->WaitFor();
    delete thread;
    // The thread has ended, so nothing writes the exception any more, and it is already freed, so
    // raising here leaks nothing.
    if (*error)
        std::rethrow_exception(*error);
    return nullptr;
}

void TThreadHelper::HTerminate(TThreadSelfPointer &ASelfPointer)
{
    // A helper thread needs this lock to clear the variable, so a pointer read here stays valid
    // until Terminate has returned.
    std::lock_guard guard(SelfPointerLock());
    if (TThread *thread = ASelfPointer.load())
        thread->Terminate();
}

bool TThreadHelper::HWaitCleared(TThreadSelfPointer &ASelfPointer, int ATimeoutMs)
{
    // Needs no lock, since the pointer is only compared with nullptr and not followed.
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

// Builds a new list, since lines may drop out. A line "  a b " becomes "a b", with the inner space
// kept; a line of blanks or tabs alone makes start meet end and is left out.
void StringsTrimLines(QStringList &AList)
{
    QStringList result;
    result.reserve(AList.size());
    for (const QString &line : std::as_const(AList)) {
        qsizetype start = 0;
        qsizetype end = line.size();
        while (start < end && line.at(start).unicode() <= 32)
            ++start;
        while (end > start && line.at(end - 1).unicode() <= 32)
            --end;
        if (end > start)
            result.append(line.mid(start, end - start));
    }
    AList = result;
}

bool RCDataExists(const QString &AName)
{
    return !ResourcePath(AName).isEmpty();
}

std::unique_ptr<QIODevice> CreateRCDataStream(const QString &AName)
{
    const QString path = ResourcePath(AName);
    auto file = std::make_unique<QFile>(path);
    // A resource that exists but cannot be opened is reported as not found too.
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(AName));
    return file;
}

// Walks from the object up to its outermost parent, putting each part in front. An unnamed QTimer
// inside an object named "Main" gives "Main.(QTimer)"; nullptr gives an empty string.
QString HGetFullNamePath(const QObject *AObject)
{
    QStringList parts;
    for (const QObject *object = AObject; object; object = object->parent()) {
        const QString name = object->objectName();
        parts.prepend(name.isEmpty() ? QStringLiteral("(") +
                                           QString::fromLatin1(object->metaObject()->className()) +
                                           QStringLiteral(")")
                                     : name);
    }
    return parts.join(QLatin1Char('.'));
}
