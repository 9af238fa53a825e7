#pragma once

#include "Qel.Task.h"

// A background job whose Execute runs once, as one task on the process-wide pool.
//
// The owner frees the job after it has ended. The destructor still waits for a body that is
// running (so the pool never calls into a freed job), but by then a derived class's members
// are gone: a derived class that can be freed early stops its job in its own destructor.
class TQelTaskBase
{
public:
    TQelTaskBase();
    virtual ~TQelTaskBase();
    Q_DISABLE_COPY_MOVE(TQelTaskBase)

    // False, doing nothing, when the job was started before; otherwise starts the pool task
    // that calls Execute and returns true.
    virtual bool Start();
    const ITask &Task() const { return FTask; }

protected:
    // The job's work, on a pool thread.
    virtual void Execute() = 0;

    ITask FTask;
};
