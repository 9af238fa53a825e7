#pragma once

#include <exception>

#include <QString>

#include "Qel.Task.h"

// Status of a background job, kept by the jobs of the data layer.
enum class TQelTaskStatus
{
    Execute,
    Wait,
    Complete,
    Error,
    Canceled
};

// Completed, canceled or exception.
bool IsTaskFinished(TTaskStatus AStatus);
// Waiting to run, running or waiting for children.
bool IsTaskRunning(TTaskStatus AStatus);
bool IsTaskCanceled(TTaskStatus AStatus);

bool IsStatusExecute(TQelTaskStatus AStatus);
bool IsStatusComplete(TQelTaskStatus AStatus);
bool IsStatusError(TQelTaskStatus AStatus);
bool IsStatusCanceled(TQelTaskStatus AStatus);

// For an aggregate exception: a line break and the text of each inner exception, in order; its
// own text when it has none. Any other exception gives its own text.
QString AggregateExceptionText(const std::exception &E);
