#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "Qel.UITypes.h"

namespace qel
{
// Every modal message box of the program goes through this one function, so tests (and CI)
// replace it and never wait on a box.
struct TDialogRequest
{
    QString Title; // empty: the message kind's default title
    QString Message;
    TMsgDlgType DlgType = TMsgDlgType::mtInformation;
    std::vector<TMsgDlgBtnEx> Buttons{TMsgDlgBtn::mbOK};
    TMsgDlgBtn DefaultButton = TMsgDlgBtn::mbOK;
};
using TDialogFunction = std::function<TModalResult(const TDialogRequest &ARequest)>;

// Replaces the dialog function and returns the one before; an empty function restores the
// standard boxes.
TDialogFunction SetDialogFunction(TDialogFunction AFunction);
TModalResult ShowDialog(const TDialogRequest &ARequest);
// A plain message box with OK.
void ShowMessage(const QString &AMessage);
// The modal result a button kind gives.
TModalResult ModalResultOf(TMsgDlgBtn AButton);
} // namespace qel
