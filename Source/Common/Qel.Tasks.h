#pragma once

#include "Qel.Task.h"

// A background job whose Execute runs once, as one task on the process-wide pool.
//
// The owner frees the job after it has ended; a job that may be freed while its body runs
// stops the body in its own destructor (the body calls the virtual Execute of this object).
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
