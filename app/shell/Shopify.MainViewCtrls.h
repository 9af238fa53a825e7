#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include "Qel.Services.h"

class QAbstractButton;
class QWidget;

// The system controls of the borderless main window: its title area and buttons, taken from
// the window's style.
class IMainViewCtrls : public virtual IInterface
{
    QEL_INTERFACE(IMainViewCtrls, "{A7F5A013-9F87-4DC6-9E39-86B0FC8EE6AB}")
public:
    virtual void AssignTitleArea(QWidget *AControl) = 0;
    virtual void AssignSizeGrip(QWidget *AControl) = 0;
    virtual void AssignSystemClose(QAbstractButton *AControl) = 0;
    virtual void AssignSystemMax(QAbstractButton *AControl) = 0;
    virtual void AssignSystemMin(QAbstractButton *AControl) = 0;
    virtual void AssignSystemRes(QAbstractButton *AControl) = 0;
};

// Dragging by the title area, double click to maximise or restore, the close, minimise,
// maximise and restore buttons, and the fit of a maximised window to its display's work area.
// The window is the one the title area (or the first control given) belongs to.
class TMainViewCtrls final : public QObject, public IMainViewCtrls
{
    Q_OBJECT
public:
    TMainViewCtrls() = default;

    void AssignTitleArea(QWidget *AControl) override;
    void AssignSizeGrip(QWidget *AControl) override;
    void AssignSystemClose(QAbstractButton *AControl) override;
    void AssignSystemMax(QAbstractButton *AControl) override;
    void AssignSystemMin(QAbstractButton *AControl) override;
    void AssignSystemRes(QAbstractButton *AControl) override;

    QWidget *MainForm() const { return FMainForm; }
    QRect AppResRect() const { return FAppResRect; }
    void Maximize();
    void Restore();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void TakeForm(QWidget *AControl);
    void UpdateButtons();
    void FitToWorkArea();

    QPointer<QWidget> FMainForm;
    QPointer<QWidget> FTitleArea;
    QPointer<QWidget> FSizeGrip;
    QPointer<QAbstractButton> FSystemClose;
    QPointer<QAbstractButton> FSystemMax;
    QPointer<QAbstractButton> FSystemRes;
    QPointer<QAbstractButton> FSystemMin;
    QRect FAppResRect;
};
