/*
 * Answers yes-or-no questions about job states and turns an exception into text. Two of the
 * TTaskStatus tests group several states, while each TQelTaskStatus test matches a single one, so
 * Wait gets false from all four. The text function tries the aggregate form first and falls back
 * to the exception's own message.
 */
#include "Qel.Threading.h"

bool IsTaskFinished(TTaskStatus AStatus)
{
    return AStatus == TTaskStatus::Completed || AStatus == TTaskStatus::Canceled ||
           AStatus == TTaskStatus::Exception;
}

bool IsTaskRunning(TTaskStatus AStatus)
{
    return AStatus == TTaskStatus::WaitingToRun || AStatus == TTaskStatus::Running ||
           AStatus == TTaskStatus::WaitingForChildren;
}

bool IsTaskCanceled(TTaskStatus AStatus)
{
    return AStatus == TTaskStatus::Canceled;
}

bool IsStatusExecute(TQelTaskStatus AStatus)
{
    return AStatus == TQelTaskStatus::Execute;
}

bool IsStatusComplete(TQelTaskStatus AStatus)
{
    return AStatus == TQelTaskStatus::Complete;
}

bool IsStatusError(TQelTaskStatus AStatus)
{
    return AStatus == TQelTaskStatus::Error;
}

bool IsStatusCanceled(TQelTaskStatus AStatus)
{
    return AStatus == TQelTaskStatus::Canceled;
}

QString AggregateExceptionText(const std::exception &E)
{
    const auto *LAggregate = dynamic_cast<const EAggregateException *>(&E);
    if (!LAggregate || LAggregate->Count() == 0)
        return qel::ExceptionMessage(E);
    QString LText;
    // There is no recursion: an inner aggregate adds whatever ExceptionMessage gives for it.
    for (int I = 0; I < LAggregate->Count(); ++I)
        LText += QStringLiteral("\n") + qel::ExceptionMessage(LAggregate->InnerException(I));
    return LText;
}
