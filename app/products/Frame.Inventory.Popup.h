#pragma once

#include <functional>

#include <QPointer>
#include <QSize>
#include <QWidget>

#include "Qel.UITypes.h"

class TFrameBase;
class TQelButton;

// The pop-ups' footer "lFooter": the green "Apply" (btnOk) and "Cancel" (btnCancel) at the right.
QWidget *CreateApplyCancelFooter(QWidget *AParent, TQelButton *&AOk, TQelButton *&ACancel);

// The small pop-up window of the inventory frames: holds one frame filling it, is shown
// modally through the program's modal-window function and keeps the modal result its buttons
// set. The frame's "TagObject" property points back at the pop-up.
class TFrameInventoryPopup : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

public:
    TFrameInventoryPopup(QWidget *AOwner, TFrameBase *AContent, const QSize &AFormSize);
    ~TFrameInventoryPopup() override;

    // The pop-up that holds AContent; nullptr when it is in none.
    static TFrameInventoryPopup *Of(const QWidget *AContent);
    // OK, Yes, Continue, All and Yes to all.
    static bool IsPositive(TModalResult AResult);

    TFrameBase *Content() const { return FContent; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult AValue) { FModalResult = AValue; }

    // Runs every time the pop-up is about to show.
    void SetOnShowing(std::function<void()> AHandler) { FOnShowing = std::move(AHandler); }

    // Sets the result and closes the window after the current event (a button's click).
    void CloseWith(TModalResult AResult);
    // Places the pop-up under AAnchor (its right edge at the anchor's left edge with
    // ALeftOfAnchor), resets the result, shows it modally and answers the result.
    TModalResult Popup(QWidget *AAnchor, bool ALeftOfAnchor);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    QPointer<TFrameBase> FContent;
    TModalResult FModalResult = mrNone;
    std::function<void()> FOnShowing;
};
