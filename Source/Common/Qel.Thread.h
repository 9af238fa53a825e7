#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include <QString>

#include "Qel.MainThread.h"

// The platform's thread object: a thread with a terminated flag, a return value and an
// optional self-free at its end.
//
// A thread is created suspended and runs once Start is called (a derived class that must run at
// once calls Start at the end of its own constructor). A thread with FreeOnTerminate deletes
// itself when Execute has returned; nobody may touch it afterwards. An exception escaping
// Execute ends the thread (kept as FatalException), never the process.
//
// A derived class with state of its own must stop the thread in its own destructor
// (Terminate, then WaitFor): the base destructor does it too, but only after the derived part
// is gone.
class TThread
{
public:
    TThread();
    virtual ~TThread();
    Q_DISABLE_COPY_MOVE(TThread)

    void Start();
    // Sets the terminated flag; the thread's work polls it and ends.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    bool Started() const { return FStarted.load(); }
    bool Finished() const { return FFinished.load(); }

    // Waits until Execute has returned and gives ReturnValue. On the main thread the queued
    // hand-overs keep running. Not allowed on a FreeOnTerminate thread (EAssertionFailed).
    int WaitFor();

    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool AValue) { FFreeOnTerminate = AValue; }
    int ReturnValue() const { return FReturnValue.load(); }
    void SetReturnValue(int AValue) { FReturnValue.store(AValue); }
    // Debugging name, given to the system thread when it starts.
    QString Name() const { return FName; }
    void SetName(const QString &AName) { FName = AName; }
    std::thread::id ThreadID() const;
    // What ended Execute with an exception; empty otherwise. Read it after the thread finished.
    std::exception_ptr FatalException() const { return FFatalException; }
    // A thread object that stands for a thread not started by this class (the main thread,
    // a pool thread); it is never terminated and never finishes.
    bool IsExternal() const { return FExternal; }
    // True for the object that stands for the main thread.
    bool IsMainThreadObject() const { return FMain; }

    // The object of the calling thread; for threads not started by this class, an external
    // object that lives as long as the thread.
    static TThread *CurrentThread();
    // A FreeOnTerminate thread running AProc, not yet started.
    static TThread *CreateAnonymousThread(std::function<void()> AProc);
    // Runs AProc on the main thread and waits (TMainThread::Sync); AThread is informative.
    static void Synchronize(TThread *AThread, std::function<void()> AProc);
    // Queues AProc to the main thread without waiting (TMainThread::Queue).
    static void Queue(TThread *AThread, std::function<void()> AProc);

protected:
    virtual void Execute() = 0;
    // Called by Terminate after the flag is set, on the terminating thread.
    virtual void TerminatedSet() {}

private:
    struct TExternalTag
    {
    };
    TThread(TExternalTag, bool AMain);
    friend class TExternalThread;
    static void Run(TThread *AThread);

    mutable std::mutex FLock;
    std::thread FHandle;
    std::thread::id FThreadID;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<int> FReturnValue{0};
    bool FFreeOnTerminate = false;
    bool FExternal = false;
    bool FMain = false;
    QString FName;
    std::exception_ptr FFatalException;
};

namespace qel {
// Names the calling thread as profiles and the process's thread list show it (its first 15
// bytes: the system's limit).
void NameThisThread(const QString &AName);
} // namespace qel
