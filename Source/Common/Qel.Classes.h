#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QIODevice>
#include <QString>
#include <QStringList>

#include "Qel.AppException.h"
#include "Qel.Exceptions.h"
#include "Qel.MainThread.h"
#include "Qel.SysUtils.h"
#include "Qel.Thread.h"

class QObject;

QEL_DECLARE_EXCEPTION(EResNotFound, EQelException);

// The variable through which an owner follows a self-freeing helper thread: set before the
// thread starts, cleared (nullptr) by the thread as its last use of the object. Shared between
// threads, hence atomic.
using TThreadSelfPointer = std::atomic<TThread *>;

// Thread operations of the library, for any thread object (called on AThread; nullptr stands
// for "no thread", which counts as terminated).
class TThreadHelper final
{
public:
    TThreadHelper() = delete;

    static bool HIsMainThread(const TThread *AThread);
    static bool HIsTerminated(const TThread *AThread);
    static int HGetReturnValue(const TThread *AThread);
    static void HSetReturnValue(TThread *AThread, int AValue);
    // True while the thread has not finished.
    static bool IsWorking(const TThread *AThread);

    // Runs AProc on the main thread and waits for it (at once when already there); its
    // exception reaches the caller. The form with AThread synchronises through that thread.
    static void HSynchronize(TThread *AThis, const std::function<void()> &AProc);
    static void HSynchronize(TThread *AThis, TThread *AThread, const std::function<void()> &AProc);

    // Only inside a dynamically loaded library would this stop the thread and wait for it; the
    // library is linked into programs only, so it does nothing.
    static void HTerminateInDll(TThread *AThread);

    // Calls ABreakFunc until it returns true, sleeping 100 ms between calls: true when it did,
    // false as soon as AThread is terminated, false for an empty function.
    static bool HWait(const TThread *AThread, const std::function<bool()> &ABreakFunc);
    // Sleeps in steps of 100 ms until ATimeout ms have passed since the call: true when they
    // passed, false as soon as AThread is terminated; false at once for 0 or less.
    static bool HSleep(const TThread *AThread, int ATimeout);

    // Starts a self-freeing thread that calls ALoopProc until it is terminated. An
    // EQelException escaping ALoopProc is dropped and the loop goes on; anything else ends the
    // thread (logged), never the process. *ASelfPointer (when given) is set to the thread
    // before it starts and cleared when it ends, in every case. Returns the thread, valid only
    // while *ASelfPointer still holds it; use HTerminate to stop it safely. An empty ALoopProc
    // raises EAssertionFailed.
    static TThread *HCreateLoop(const QString &ADebugThreadName, std::function<void()> ALoopProc,
                                TThreadSelfPointer *ASelfPointer = nullptr);

    // Hands AProc to the main thread from a helper thread. Empty AProc: nullptr, no thread.
    // AWait false: the self-freeing thread is started and returned (valid until it ends); an
    // exception of AProc goes to the application's exception handler. AWait true: waits until
    // the main thread has run AProc (on the main thread the hand-overs keep running, so this
    // cannot lock itself), frees the thread, returns nullptr and raises AProc's exception to
    // the caller. *ASelfPointer (when given) holds the thread while it runs and is cleared at
    // its end, also when AProc raised.
    static TThread *HExecuteSyncronized(const QString &ADebugThreadName,
                                        std::function<void()> AProc, bool AWait,
                                        TThreadSelfPointer *ASelfPointer = nullptr);

    // Queues to the main thread, without waiting, a call of AProc with AObject. When ADispose
    // is true the object is freed after the call, also when AProc raises (and when the call
    // never runs); otherwise it stays the caller's.
    template <class T>
    static void HQueueObject(TThread *AThread, T *AObject, bool ADispose,
                             std::function<void(T *)> AProc)
    {
        std::shared_ptr<T> LObject(AObject, [ADispose](T *P) {
            if (ADispose)
                delete P;
        });
        TThread::Queue(AThread, [LObject, LProc = std::move(AProc)] {
            if (LProc)
                LProc(LObject.get());
        });
    }

    // Terminates the thread *ASelfPointer holds, if any; safe against the thread ending and
    // freeing itself at the same moment.
    static void HTerminate(TThreadSelfPointer &ASelfPointer);
    // Waits until the thread has cleared *ASelfPointer (on the main thread, hand-overs keep
    // running); true when it did within ATimeoutMs.
    static bool HWaitCleared(TThreadSelfPointer &ASelfPointer, int ATimeoutMs = qel::Infinite);
};

// A service that owns a thread. The shut-down asks each such service to stop before it frees
// the first one, so their threads end side by side and each destructor finds its thread done.
class IQelThreadOwner : public virtual IInterface
{
    QEL_INTERFACE(IQelThreadOwner, "{5E0B7C1A-3F62-4D8E-9A47-1C2D6B8E0F93}")
public:
    // Tells the thread to end and wakes it, without waiting; what the service does on its way
    // out stays with its destructor. Calling it again does nothing more.
    virtual void RequestStop() = 0;
};

// The library's thread class: the helper operations as methods on this thread.
class TQelThread : public TThread
{
public:
    TQelThread() = default;
    ~TQelThread() override;

    bool IsWorking() const { return TThreadHelper::IsWorking(this); }
    bool HIsMainThread() const { return TThreadHelper::HIsMainThread(this); }
    bool HIsTerminated() const { return TThreadHelper::HIsTerminated(this); }
    void HSynchronize(const std::function<void()> &AProc)
    {
        TThreadHelper::HSynchronize(this, AProc);
    }
    void HSynchronize(TThread *AThread, const std::function<void()> &AProc)
    {
        TThreadHelper::HSynchronize(this, AThread, AProc);
    }
    void HTerminateInDll() { TThreadHelper::HTerminateInDll(this); }
    bool HWait(const std::function<bool()> &ABreakFunc) const
    {
        return TThreadHelper::HWait(this, ABreakFunc);
    }
    bool HSleep(int ATimeout) const { return TThreadHelper::HSleep(this, ATimeout); }
    static TThread *HCreateLoop(const QString &ADebugThreadName, std::function<void()> ALoopProc,
                                TThreadSelfPointer *ASelfPointer = nullptr)
    {
        return TThreadHelper::HCreateLoop(ADebugThreadName, std::move(ALoopProc), ASelfPointer);
    }
    static TThread *HExecuteSyncronized(const QString &ADebugThreadName,
                                        std::function<void()> AProc, bool AWait,
                                        TThreadSelfPointer *ASelfPointer = nullptr)
    {
        return TThreadHelper::HExecuteSyncronized(ADebugThreadName, std::move(AProc), AWait,
                                                  ASelfPointer);
    }
};

// String list helpers.
// Adds AText unless the list holds it already (compared with ACase); true when added.
bool StringsAddUnique(QStringList &AList, const QString &AText,
                      Qt::CaseSensitivity ACase = Qt::CaseSensitive);
// Replaces the list's content by ATexts.
void StringsAssignList(QStringList &AList, const QStringList &ATexts);
// Trims every line (characters up to code 32 at both ends) and deletes lines left empty.
void StringsTrimLines(QStringList &AList);

// Raw-data resources are Qt resources: the name ":/NAME" (a name starting with ":" is taken as
// a resource path), found without regard to case as the platform's resource names are.
bool RCDataExists(const QString &AName);
// The resource opened for reading; EResNotFound "Resource %s not found" when missing.
std::unique_ptr<QIODevice> CreateRCDataStream(const QString &AName);

// ShowAppException and SetAppExceptionHandler come with this header from Qel.AppException,
// where the main-thread hand-over under the thread helpers reaches them too.

// The object's parent chain from the outermost parent, joined by "."; each part the object's
// name, or "(" + class name + ")" when it has none.
QString HGetFullNamePath(const QObject *AObject);
