#include "Qel.FMX.Platform.Win.h"

#include <QHash>

namespace {
// The current procedure of each hooked window (main thread).
QHash<const QWidget *, std::shared_ptr<TQelWndProc::TWndProc>> &Procedures()
{
    static QHash<const QWidget *, std::shared_ptr<TQelWndProc::TWndProc>> procedures;
    return procedures;
}

// What a window does with a message nobody handles.
void DefaultWndProc(TWndMessage &AMessage)
{
    AMessage.Result = 0;
}

void CallProc(const std::shared_ptr<TQelWndProc::TWndProc> &AProc, TWndMessage &AMessage)
{
    if (AProc && *AProc)
        (*AProc)(AMessage);
    else
        DefaultWndProc(AMessage);
}
} // namespace

TQelWndProc::TQelWndProc(QWidget *AHandle) : FHandle(AHandle)
{
    if (!AHandle)
        return;
    auto &procedures = Procedures();
    FOrgWndProc = procedures.value(AHandle);
    FNewWndProc = std::make_shared<TWndProc>([this](TWndMessage &AMessage) { WndProc(AMessage); });
    procedures.insert(AHandle, FNewWndProc);
    QObject::connect(AHandle, &QObject::destroyed, [AHandle] { Procedures().remove(AHandle); });
}

TQelWndProc::~TQelWndProc()
{
    if (!FNewWndProc)
        return;
    // A newer hook may still call this one: from now on it goes straight to the procedure that
    // was in place before, so hooks can be destroyed in any order.
    const auto previous = FOrgWndProc;
    *FNewWndProc = [previous](TWndMessage &AMessage) { CallProc(previous, AMessage); };
    auto &procedures = Procedures();
    if (FHandle && procedures.value(FHandle.data()) == FNewWndProc) {
        if (previous)
            procedures.insert(FHandle.data(), previous);
        else
            procedures.remove(FHandle.data());
    }
}

void TQelWndProc::WndProc(TWndMessage &AMessage)
{
    CallProc(FOrgWndProc, AMessage);
}

qintptr TQelWndProc::Perform(QWidget *AHandle, quint32 AMsg, qintptr AWParam, qintptr ALParam)
{
    TWndMessage message{AMsg, AWParam, ALParam, 0};
    CallProc(Procedures().value(AHandle), message);
    return message.Result;
}
