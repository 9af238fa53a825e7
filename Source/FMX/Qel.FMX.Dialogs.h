#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QString>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.UITypes.h"

class QLabel;
class QPushButton;
namespace qel {
class TRectangle;
}

// What the styled message dialog shows, built fluently: each operation returns a changed copy.
struct TMessageDialogParams
{
    TMsgDlgType FDialogType = TMsgDlgType::mtInformation;
    QString FCaption;
    std::vector<TMsgDlgBtnEx> FButtons;
    TMsgDlgBtn FDefaultButton = TMsgDlgBtn::mbCancel;

    // The kind set, no caption, no buttons, default button Cancel.
    static TMessageDialogParams Create(TMsgDlgType ADialogType);
    TMessageDialogParams Caption(const QString &ACaption) const;
    TMessageDialogParams DefaultButton(TMsgDlgBtn AButton) const;
    // Exactly these buttons, in array order.
    TMessageDialogParams Buttons(const std::vector<TMsgDlgBtnEx> &AButtons) const;
    // A braced list is an array; a set is written TMsgDlgButtons{...}.
    TMessageDialogParams Buttons(std::initializer_list<TMsgDlgBtnEx> AButtons) const
    {
        return Buttons(std::vector<TMsgDlgBtnEx>(AButtons));
    }
    // One button per member, in the kinds' declaration order.
    TMessageDialogParams Buttons(const TMsgDlgButtons &AButtons) const;
    bool IsEmpty() const { return FButtons.empty(); }
};

// The base of the styled dialogs: a borderless modal window the size of its owner that shows
// the owner as it was when the dialog opened, shaded, with a shadowed panel centred on it. The
// panel draws its own look. An owner too small for the panel gives the panel a window of its
// own, centred on the owner.
class TShadedOverlayDialog : public QDialog
{
    Q_OBJECT

public:
    // AParent is the owner window (nullptr: the dialog covers the primary screen).
    explicit TShadedOverlayDialog(QWidget *AParent, const QString &AName);

    QWidget *Owner() const { return FOwner; }
    // True while the panel is a window of its own rather than laid over the owner.
    bool HasOwnWindow() const;
    void reject() override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    bool event(QEvent *AEvent) override;
    // Covers the owner and takes its picture for the backdrop (or, for a panel the owner cannot
    // hold, makes the window the panel's size).
    void PlaceOverOwner();
    // Places the window and the panel again after the panel's size changed.
    void PanelResized();

    qel::TRectangle *RectBack = nullptr;
    TQelStyledControl *pnlContent = nullptr;

private:
    QWidget *FOwner = nullptr;
    QPixmap FBackdrop;
    bool FOwnWindow = false;
};

// The styled message dialog: a borderless window the size of its owner that shades it and
// shows a panel with the caption, the kind icon, the message and a footer of buttons.
class TAppDialogMessage final : public TShadedOverlayDialog
{
    Q_OBJECT

public:
    // AOwner's window is the owner; without one, the application's main window.
    explicit TAppDialogMessage(QWidget *AOwner = nullptr);
    ~TAppDialogMessage() override;

    void Setup(const QString &AMessage, const TMessageDialogParams &AParams);

    TModalResult ModalResult() const { return result(); }
    QWidget *Panel() const { return pnlContent; }
    QWidget *CaptionRow() const { return lCaption; }
    QWidget *IconArea() const { return LayoutIconArea; }
    TQelStyledControl *Icon() const { return FIcon; }
    QPushButton *CloseButton() const { return btnClose; }
    // The footer's buttons, left to right.
    const std::vector<QPushButton *> &Items() const { return FItems; }

private:
    void CreateButtons(const std::vector<TMsgDlgBtnEx> &AButtons);
    void SizeButton(QPushButton *AButton);
    void FitSize();

    QWidget *lCaption = nullptr;
    QLabel *txtCaption = nullptr;
    QPushButton *btnClose = nullptr;
    QWidget *lClient = nullptr;
    QLabel *txtMessage = nullptr;
    QWidget *LayoutIconArea = nullptr;
    TQelStyledControl *FIcon = nullptr;
    QWidget *lFooter = nullptr;
    std::vector<QPushButton *> FItems;
    bool FUpdatingFooter = false;
};

// Shows the styled dialog over the main window through the dialog function (so a test's
// function answers it); its modal result.
TModalResult ShowMessageDialog(const QString &AMessage, const TMessageDialogParams &AParams);
// Yes and No with No as the default; true for Yes.
bool ConfirmYesNo(const QString &AMessage, const QString &ACaption);

namespace qel {
// The parameters ConfirmYesNo shows.
TMessageDialogParams ConfirmYesNoParams(const QString &ACaption);
// The platform's standard caption of a button kind.
QString StandardButtonCaption(TMsgDlgBtn AButton);
// The colour of a message kind (toasts and dialog icons).
QColor MessageKindColor(TMsgDlgType AKind);
// The icon style name of a message kind ("notification.icon.warning"); empty for the custom kind.
QString MessageKindIconStyle(TMsgDlgType AKind);
// Gives the icon holder the kind's style name and its path icon.
void ApplyMessageKindIcon(TQelStyledControl *AIcon, TMsgDlgType AKind);
} // namespace qel
