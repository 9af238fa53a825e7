#include "Qel.Tasks.h"

TQelTaskBase::TQelTaskBase() = default;

TQelTaskBase::~TQelTaskBase()
{
    if (!FTask || TTask::CurrentTask() == FTask.get())
        return;
    try
    {
        FTask->Wait();
    }
    catch (...)
    {
        // The job's own failure was its status; freeing goes on.
    }
}

bool TQelTaskBase::Start()
{
    if (FTask)
        return false;
    FTask = TTask::Create([this] { Execute(); });
    FTask->Start();
    return true;
}
