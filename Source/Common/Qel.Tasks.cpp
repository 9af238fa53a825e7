/*
 * Starts Execute as a pool task; FTask stays set, barring a second start.
 */
#include "Qel.Tasks.h"

TQelTaskBase::TQelTaskBase() = default;

TQelTaskBase::~TQelTaskBase() = default;

bool TQelTaskBase::Start()
{
    if (FTask)
        return false;
    FTask = TTask::Create([this] { Execute(); });
    FTask->Start();
    return true;
}
