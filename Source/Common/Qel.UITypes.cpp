/*
 * Keeps button kinds as bits of one 16-bit word and builds button descriptions that can be reduced
 * to such a set. Results and message kinds are then mapped to a yes-or-no answer and a title.
 */
#include "Qel.UITypes.h"

TMsgDlgButtons::TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> AButtons)
{
    for (const TMsgDlgBtn button : AButtons)
        Include(button);
}

bool TMsgDlgButtons::Contains(TMsgDlgBtn AButton) const
{
    const int bit = int(AButton);
    return bit >= 0 && bit <= 15 && (FBits & (1u << bit));
}

void TMsgDlgButtons::Include(TMsgDlgBtn AButton)
{
    // Kinds outside 0 to 15 are ignored. {mbYes, mbCancel} sets bits 0 and 3, so Bits() is 9.
    const int bit = int(AButton);
    if (bit >= 0 && bit <= 15)
        FBits = quint16(FBits | (1u << bit));
}

TMsgDlgBtnEx TMsgDlgBtnEx::Create(TMsgDlgBtn ABtn, const QString &ACaption, int ATimeout)
{
    TMsgDlgBtnEx button(ABtn);
    button.Caption = ACaption;
    button.Timeout = ATimeout;
    return button;
}

TMsgDlgBtnEx TMsgDlgBtnEx::WithCaption(TMsgDlgBtn ABtn, const QString &ACaption)
{
    return Create(ABtn, ACaption, 0);
}

TMsgDlgBtnEx TMsgDlgBtnEx::SetTimeout(int ATimeout) const
{
    // The button itself stays unchanged; the caller must use the returned copy.
    TMsgDlgBtnEx copy = *this;
    copy.Timeout = ATimeout;
    return copy;
}

TMsgDlgButtons TMsgDlgBtnEx::ArrayToSet(const std::vector<TMsgDlgBtnEx> &AButtons)
{
    // Only the kinds survive: captions, time-outs, order and duplicates are lost.
    TMsgDlgButtons set;
    for (const TMsgDlgBtnEx &button : AButtons)
        set.Include(button.DlgBtn);
    return set;
}

bool IsPositive(TModalResult AResult)
{
    return AResult == mrOk || AResult == mrYes || AResult == mrContinue || AResult == mrAll ||
           AResult == mrYesToAll;
}

QString MsgDlgWarning = QStringLiteral("Warning");
QString MsgDlgError = QStringLiteral("Error");
QString MsgDlgInformation = QStringLiteral("Information");
QString MsgDlgConfirmation = QStringLiteral("Confirmation");

QString MsgDlgTypeCaption(TMsgDlgType AType)
{
    // The titles are read at each call, so a changed variable shows at once; mtCustom has none and
    // gives an empty text.
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return MsgDlgWarning;
    case TMsgDlgType::mtError:
        return MsgDlgError;
    case TMsgDlgType::mtInformation:
        return MsgDlgInformation;
    case TMsgDlgType::mtConfirmation:
        return MsgDlgConfirmation;
    default:
        return QString();
    }
}
