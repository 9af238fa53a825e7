#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "Qel.UITypes.h"

namespace qel {
// Every modal message box of the program goes through this one function, so tests (and CI)
// replace it and never wait on a box.
struct TDialogRequest;
using TDialogFunction = std::function<TModalResult(const TDialogRequest &ARequest)>;

struct TDialogRequest
{
    QString Title; // empty: the message kind's default title
    QString Message;
    TMsgDlgType DlgType = TMsgDlgType::mtInformation;
    std::vector<TMsgDlgBtnEx> Buttons{TMsgDlgBtn::mbOK};
    TMsgDlgBtn DefaultButton = TMsgDlgBtn::mbOK;
    // Who shows the request when no test function replaced the dialog function (the styled
    // dialog); empty: the standard box.
    TDialogFunction Presenter;
};

// Replaces the dialog function and returns the one before; an empty function restores the
// standard boxes.
TDialogFunction SetDialogFunction(TDialogFunction AFunction);
TModalResult ShowDialog(const TDialogRequest &ARequest);
// Shows the request on screen, whatever the dialog function: its presenter, else the standard
// box. Each button of the shown dialog carries its answer in the property "modalResult".
TModalResult PresentDialog(const TDialogRequest &ARequest);
// A plain message box with OK.
void ShowMessage(const QString &AMessage);
// The modal result a button kind gives.
TModalResult ModalResultOf(TMsgDlgBtn AButton);

// The style name given to the positive buttons (OK, Yes, Continue, All, Yes to all) of the
// styled dialogs; empty by default.
QString PositiveButtonStyle();
void SetPositiveButtonStyle(const QString &AStyleLookup);
// True when the platform has no screen at all: nobody can answer a dialog.
bool IsScreenless();

// Every file dialog goes through one function too, so tests choose the files themselves.
struct TFileDialogRequest
{
    bool Save = false;
    QString Title;
    QString InitialDir; // empty: the platform's default folder
    QString FileName;
    // Name filters such as "Images (*.png *.jpg)"; FilterIndex counts from 1.
    QStringList Filters;
    int FilterIndex = 1;
    QString DefaultExt; // without the dot
    bool MultiSelect = false;
};
// The chosen files (full paths); empty when the merchant cancelled.
using TFileDialogFunction = std::function<QStringList(const TFileDialogRequest &ARequest)>;

// Replaces the file-dialog function and returns the one before; an empty function restores
// the standard dialog.
TFileDialogFunction SetFileDialogFunction(TFileDialogFunction AFunction);
QStringList ShowFileDialog(const TFileDialogRequest &ARequest);
} // namespace qel

// Short forms over the dialog function.
class TDialogServiceHelper final
{
public:
    TDialogServiceHelper() = delete;

    // A message of that kind with one OK button.
    static void ShowInfo(const QString &AMessage);
    static void ShowError(const QString &AMessage);
    static void ShowWarning(const QString &AMessage);
    // Shows the dialog and waits for the answer; its modal result.
    static TModalResult MessageDialogSync(const QString &AMessage, TMsgDlgType ADialogType,
                                          const std::vector<TMsgDlgBtnEx> &AButtons,
                                          TMsgDlgBtn ADefaultButton);
    // Yes and No, default No; true for Yes.
    static bool ShowConfirm(const QString &AMessage);
};
