/*
 * Sends every message box and file dialog through one of two replaceable functions. ShowDialog
 * asks the installed function first; without one, PresentDialog runs the request's own presenter,
 * or else StandardDialog with a QMessageBox. ShowFileDialog makes the same choice between an
 * installed function and a QFileDialog. The helper class at the end only fills in requests and
 * passes them to ShowDialog. The installed functions and the button style are shared state behind
 * one mutex, which is held just long enough to copy or swap a value.
 */
#include "Qel.FMX.DialogService.h"

#include <cstdio>
#include <map>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>

namespace {
// Also guards GFileFunction further down. A QMutex made this way is not recursive, so code holding
// it must not call another function here that locks it.
QMutex GFunctionLock;
qel::TDialogFunction GFunction;
QString GPositiveButtonStyle;

QMessageBox::StandardButton StandardButton(TMsgDlgBtn AButton)
{
    switch (AButton) {
    case TMsgDlgBtn::mbYes:
        return QMessageBox::Yes;
    case TMsgDlgBtn::mbNo:
        return QMessageBox::No;
    case TMsgDlgBtn::mbOK:
        return QMessageBox::Ok;
    case TMsgDlgBtn::mbCancel:
        return QMessageBox::Cancel;
    case TMsgDlgBtn::mbAbort:
        return QMessageBox::Abort;
    case TMsgDlgBtn::mbRetry:
        return QMessageBox::Retry;
    case TMsgDlgBtn::mbIgnore:
        return QMessageBox::Ignore;
    // Qt has no plain "All" button, so mbAll borrows YesToAll. The answers still differ, because
    // StandardDialog looks them up by button and not by Qt's code.
    case TMsgDlgBtn::mbAll:
        return QMessageBox::YesToAll;
    case TMsgDlgBtn::mbNoToAll:
        return QMessageBox::NoToAll;
    case TMsgDlgBtn::mbYesToAll:
        return QMessageBox::YesToAll;
    case TMsgDlgBtn::mbHelp:
        return QMessageBox::Help;
    case TMsgDlgBtn::mbClose:
        return QMessageBox::Close;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    // mtCustom ends here, which is why ShowMessage gives a box without an icon.
    default:
        return QMessageBox::NoIcon;
    }
}

TModalResult StandardDialog(const qel::TDialogRequest &ARequest)
{
    // Nobody can press a button on a screen-less platform: the text goes to standard error
    // and the default button answers.
    const QString platform = QGuiApplication::platformName();
    // The cast also fails for a missing or non-widget application, where no QMessageBox could be
    // created. The platform is tested by name here, while IsScreenless looks at the screen list,
    // so the two can differ.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::fprintf(stderr, "%s\n", ARequest.Message.toUtf8().constData());
        return qel::ModalResultOf(ARequest.DefaultButton);
    }
    QMessageBox box(IconOf(ARequest.DlgType),
                    ARequest.Title.isEmpty() ? MsgDlgTypeCaption(ARequest.DlgType) : ARequest.Title,
                    ARequest.Message, QMessageBox::NoButton, QApplication::activeWindow());
    // The box draws its own background: the window system's fill is not there on every display.
    box.setAutoFillBackground(true);
    // Keyed by the button itself, as two kinds can share one Qt standard button.
    std::map<QAbstractButton *, TModalResult> results;
    int timeout = 0;
    QPushButton *timeoutButton = nullptr;
    for (const TMsgDlgBtnEx &button : ARequest.Buttons) {
        QPushButton *b = box.addButton(StandardButton(button.DlgBtn));
        // Without a caption of its own the button keeps Qt's text for the standard button.
        if (!button.Caption.isEmpty())
            b->setText(button.Caption);
        results[b] = qel::ModalResultOf(button.DlgBtn);
        b->setProperty("modalResult", results[b]);
        if (button.DlgBtn == ARequest.DefaultButton)
            box.setDefaultButton(b);
        // Keeps the shortest positive timeout, and the earlier button on a tie; 0 means none found
        // yet. Timeouts of 0, 30 and 10 leave 10 and the third button.
        if (button.Timeout > 0 && (timeout == 0 || button.Timeout < timeout))
            timeout = button.Timeout, timeoutButton = b;
    }
    // Timeouts are in seconds: 10 becomes 10000 ms. The timer must be started before exec(), which
    // blocks, and having the box as its context drops it if the box is gone first.
    if (timeoutButton)
        QTimer::singleShot(timeout * 1000, &box, [timeoutButton] { timeoutButton->click(); });
    box.exec();
    // A box that ends without one of the buttons from the loop has no entry here and counts as
    // cancelled.
    const auto it = results.find(box.clickedButton());
    return it == results.end() ? mrCancel : it->second;
}
} // namespace

namespace qel {
TDialogFunction SetDialogFunction(TDialogFunction AFunction)
{
    QMutexLocker lock(&GFunctionLock);
    // A moved-from std::function has an unspecified value, so the new one is assigned before the
    // lock is released.
    TDialogFunction previous = std::move(GFunction);
    GFunction = std::move(AFunction);
    return previous;
}

TModalResult ShowDialog(const TDialogRequest &ARequest)
{
    TDialogFunction function;
    {
        // The copy lets the function run unlocked. It may then call ShowDialog or
        // SetDialogFunction itself without a deadlock, and an open dialog does not block other
        // threads.
        QMutexLocker lock(&GFunctionLock);
        function = GFunction;
    }
    if (function)
        return function(ARequest);
    return PresentDialog(ARequest);
}

// Does not look at GFunction, so an installed function can call this to show the real dialog
// without coming back to itself.
TModalResult PresentDialog(const TDialogRequest &ARequest)
{
    return ARequest.Presenter ? ARequest.Presenter(ARequest) : StandardDialog(ARequest);
}

// The request keeps its default single OK button and has no presenter, so the standard box shows
// it; the answer is dropped.
void ShowMessage(const QString &AMessage)
{
    TDialogRequest request;
    request.Message = AMessage;
    request.DlgType = TMsgDlgType::mtCustom;
    ShowDialog(request);
}

// Both kinds of dialog use this mapping, also for the default button's answer when nobody can
// press one.
TModalResult ModalResultOf(TMsgDlgBtn AButton)
{
    switch (AButton) {
    case TMsgDlgBtn::mbYes:
        return mrYes;
    case TMsgDlgBtn::mbNo:
        return mrNo;
    case TMsgDlgBtn::mbOK:
        return mrOk;
    case TMsgDlgBtn::mbCancel:
        return mrCancel;
    case TMsgDlgBtn::mbAbort:
        return mrAbort;
    case TMsgDlgBtn::mbRetry:
        return mrRetry;
    case TMsgDlgBtn::mbIgnore:
        return mrIgnore;
    case TMsgDlgBtn::mbAll:
        return mrAll;
    case TMsgDlgBtn::mbNoToAll:
        return mrNoToAll;
    case TMsgDlgBtn::mbYesToAll:
        return mrYesToAll;
    case TMsgDlgBtn::mbHelp:
        return mrHelp;
    case TMsgDlgBtn::mbClose:
        return mrClose;
    }
    return mrNone;
}
} // namespace qel

namespace qel {
QString PositiveButtonStyle()
{
    QMutexLocker lock(&GFunctionLock);
    return GPositiveButtonStyle;
}

// Reaches only buttons created afterwards; a styled dialog that is already set up keeps the style
// it read.
void SetPositiveButtonStyle(const QString &AStyleLookup)
{
    QMutexLocker lock(&GFunctionLock);
    GPositiveButtonStyle = AStyleLookup;
}

namespace {
TFileDialogFunction GFileFunction;

QStringList RunStandardFileDialog(const TFileDialogRequest &ARequest)
{
    if (IsScreenless())
        return {};
    QFileDialog dialog(QApplication::activeWindow(), ARequest.Title, ARequest.InitialDir);
    dialog.setAcceptMode(ARequest.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet and ignores MultiSelect; opening requires
    // existing files.
    if (ARequest.Save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else
        dialog.setFileMode(ARequest.MultiSelect ? QFileDialog::ExistingFiles
                                                : QFileDialog::ExistingFile);
    if (!ARequest.Filters.isEmpty()) {
        dialog.setNameFilters(ARequest.Filters);
        // From counting at 1 to counting at 0. With three filters, FilterIndex 3 selects the last
        // one, while 0 or 4 falls outside the range and leaves the dialog's own choice.
        const int index = ARequest.FilterIndex - 1;
        if (index >= 0 && index < ARequest.Filters.size())
            dialog.selectNameFilter(ARequest.Filters.at(index));
    }
    dialog.setDefaultSuffix(ARequest.DefaultExt);
    if (!ARequest.FileName.isEmpty())
        dialog.selectFile(ARequest.FileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
} // namespace

TFileDialogFunction SetFileDialogFunction(TFileDialogFunction AFunction)
{
    QMutexLocker lock(&GFunctionLock);
    TFileDialogFunction previous = std::move(GFileFunction);
    GFileFunction = std::move(AFunction);
    return previous;
}

QStringList ShowFileDialog(const TFileDialogRequest &ARequest)
{
    // Copied under the lock and called outside it, for the same reason as in ShowDialog.
    TFileDialogFunction function;
    {
        QMutexLocker lock(&GFunctionLock);
        function = GFileFunction;
    }
    return function ? function(ARequest) : RunStandardFileDialog(ARequest);
}

// Having no QApplication counts as screen-less too, since widgets cannot exist without one.
bool IsScreenless()
{
    return !qobject_cast<QApplication *>(QCoreApplication::instance()) ||
           QGuiApplication::screens().isEmpty();
}
} // namespace qel

namespace {
void ShowOk(const QString &AMessage, TMsgDlgType AType)
{
    TDialogServiceHelper::MessageDialogSync(AMessage, AType, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}
} // namespace

void TDialogServiceHelper::ShowInfo(const QString &AMessage)
{
    ShowOk(AMessage, TMsgDlgType::mtInformation);
}

void TDialogServiceHelper::ShowError(const QString &AMessage)
{
    ShowOk(AMessage, TMsgDlgType::mtError);
}

void TDialogServiceHelper::ShowWarning(const QString &AMessage)
{
    ShowOk(AMessage, TMsgDlgType::mtWarning);
}

// Sets neither title nor presenter, so the standard box appears with the default title of its
// kind.
TModalResult TDialogServiceHelper::MessageDialogSync(const QString &AMessage,
                                                     TMsgDlgType ADialogType,
                                                     const std::vector<TMsgDlgBtnEx> &AButtons,
                                                     TMsgDlgBtn ADefaultButton)
{
    qel::TDialogRequest request;
    request.Message = AMessage;
    request.DlgType = ADialogType;
    request.Buttons = AButtons;
    request.DefaultButton = ADefaultButton;
    return qel::ShowDialog(request);
}

bool TDialogServiceHelper::ShowConfirm(const QString &AMessage)
{
    // With No as the default, a platform where nobody can answer does not confirm.
    return IsPositive(MessageDialogSync(AMessage, TMsgDlgType::mtConfirmation,
                                        {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo));
}
