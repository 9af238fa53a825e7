#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

// A window message (not the broadcast TMessage<T>): its number, its two parameters and the result
// the procedure gives.
struct TWndMessage
{
    quint32 Msg = 0;
    qintptr WParam = 0;
    qintptr LParam = 0;
    qintptr Result = 0;
};

// Hooks the message procedure of a window: the program's own window messages (sent with
// Perform) pass through WndProc of the newest hook first. Descendants override WndProc and
// call the inherited one for the messages they do not handle, which passes them on to the
// procedure that was in place before. Destroy the hook before the window.
class TQelWndProc
{
public:
    using TWndProc = std::function<void(TWndMessage &)>;

    explicit TQelWndProc(QWidget *AHandle);
    virtual ~TQelWndProc();
    Q_DISABLE_COPY_MOVE(TQelWndProc)

    // Passes the message to the procedure that was installed before.
    virtual void WndProc(TWndMessage &AMessage);

    QWidget *Handle() const { return FHandle; }

    // Sends a message to the window's current procedure and returns its result; a window
    // without a hook answers 0.
    static qintptr Perform(QWidget *AHandle, quint32 AMsg, qintptr AWParam = 0,
                           qintptr ALParam = 0);

private:
    QPointer<QWidget> FHandle;
    // The procedure in place before this hook; none means the window's default handling.
    std::shared_ptr<TWndProc> FOrgWndProc;
    std::shared_ptr<TWndProc> FNewWndProc;
};
