#pragma once

#include <QPointer>
#include <QSizeF>

#include "Form.Base.h"
#include "Frame.Base.h"
#include "Qel.UITypes.h"

// The modal window that hosts one frame as a dialog, for one ShowDialog call. The content
// belongs to the caller: the window detaches it before it goes.
class TFormModal final : public TFormBase
{
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
public:
    explicit TFormModal(QWidget *AOwner = nullptr);
    ~TFormModal() override;

    // Nothing for a null content; else the window takes ASize and hosts the content, shown.
    void SetContent(TFrameBase *AContent, const QSizeF &ASize);
    TFrameBase *Content() const { return FContent; }
    void SetHeaderHeight(int AValue);
    QWidget *PanelBG() const { return FPanelBG; }

    TModalResult ModalResult() const { return FModalResult; }
    // A result other than mrNone closes the window.
    void SetModalResult(TModalResult AValue);

    // Shows the window modally, centred over AOwner's window at the size it is shown at.
    TModalResult ShowOver(QWidget *AOwner);
    // Shows AContent modally over AOwner; the content survives.
    static TModalResult ShowDialog(QWidget *AOwner, TFrameBase *AContent, const QSizeF &ASize);
    // Hosts a tool of a list view modally over AOwner: at least 590 by 235, with AIcon, the
    // tool's own header hidden and ACaption (the tool's title when empty) as the caption; the
    // tool is freed afterwards.
    static TModalResult ShowTool(QWidget *AOwner, TFrameBase *ATool, const QIcon &AIcon,
                                 const QString &ACaption);
    // Creates the content from the class, shows it at its own size, then frees it.
    static TModalResult ShowDialog(QWidget *AOwner, const TFrameClass &AContentClass);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    // Escape cancels the dialog, as the close button does.
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    QPointer<TFrameBase> FContent;
    QPointer<QWidget> FCentreOn;
    QWidget *FPanelBG = nullptr;
    TModalResult FModalResult = mrNone;
};
