#pragma once

#include <vector>

#include <QString>

#include "Qel.SyncObjs.h"
#include "Qel.SysUtils.h"

// Standard dialog buttons, message kinds, modal results, window states and wait results, in the
// platform's order.
enum class TMsgDlgBtn
{
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};

// A set of button kinds (bit n for kind n; kinds above 15 do not fit).
class TMsgDlgButtons
{
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> AButtons);
    bool Contains(TMsgDlgBtn AButton) const;
    void Include(TMsgDlgBtn AButton);
    bool IsEmpty() const { return FBits == 0; }
    quint16 Bits() const { return FBits; }
    friend bool operator==(const TMsgDlgButtons &A, const TMsgDlgButtons &B)
    {
        return A.FBits == B.FBits;
    }

private:
    quint16 FBits = 0;
};

enum class TMsgDlgType
{
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom
};

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;

enum class TWindowState
{
    wsNormal,
    wsMinimized,
    wsMaximized
};

// TWaitResult: the one declaration of Qel.SyncObjs.

// A dialog button as kind, caption (empty: the standard caption) and time-out in seconds
// (0: none).
struct TMsgDlgBtnEx
{
    TMsgDlgBtn DlgBtn = TMsgDlgBtn::mbOK;
    QString Caption;
    int Timeout = 0;

    TMsgDlgBtnEx() = default;
    TMsgDlgBtnEx(TMsgDlgBtn ABtn) : DlgBtn(ABtn) {} // implicit, as the platform's conversion
    static TMsgDlgBtnEx Create(TMsgDlgBtn ABtn, const QString &ACaption, int ATimeout);
    static TMsgDlgBtnEx WithCaption(TMsgDlgBtn ABtn, const QString &ACaption);
    TMsgDlgBtnEx SetTimeout(int ATimeout) const;
    static TMsgDlgButtons ArrayToSet(const std::vector<TMsgDlgBtnEx> &AButtons);
};

bool IsPositive(TModalResult AResult);

// Default titles of the message kinds; unit variables that a program may change.
extern QString MsgDlgWarning;
extern QString MsgDlgError;
extern QString MsgDlgInformation;
extern QString MsgDlgConfirmation;
QString MsgDlgTypeCaption(TMsgDlgType AType);

inline bool IsNormal(TWindowState AState)
{
    return AState == TWindowState::wsNormal;
}
inline bool IsMaximized(TWindowState AState)
{
    return AState == TWindowState::wsMaximized;
}
inline bool IsSignaled(TWaitResult AResult)
{
    return AResult == TWaitResult::wrSignaled;
}
inline bool IsTimeout(TWaitResult AResult)
{
    return AResult == TWaitResult::wrTimeout;
}

// The splash window of the program.
class ISplash : public virtual IInterface
{
    QEL_INTERFACE(ISplash, "{A77B13D2-F80C-4736-8799-AA4A6EA03176}")
public:
    virtual void ShowSplash() = 0;
    virtual void HideSplash() = 0;
    virtual void ShowAbout() = 0;
    virtual void UpdateMessage(const QString &AMessage) = 0;
    virtual void UpdatePosition(qint64 APosition) = 0;
};
