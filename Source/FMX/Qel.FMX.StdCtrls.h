#pragma once

#include <functional>

#include <QLabel>
#include <QMargins>
#include <QMetaType>
#include <QPoint>
#include <QPushButton>
#include <QSplitter>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "Qel.FMX.Controls.h"

class QTabWidget;

namespace qel {
// What a control asks of the data link bound to it. Only a change by the merchant goes
// through Edit and Modified; values set by code do not start an edit. The control does not own
// the link; the link's owner detaches it (SetEditLink(nullptr)) before it goes.
class IControlEditLink
{
public:
    virtual ~IControlEditLink() = default;
    virtual bool ReadOnly() const = 0;
    // Puts the record into edit state; false when the link refuses.
    virtual bool Edit() = 0;
    virtual void Modified() = 0;
    // Takes the field's value back into the control (after a refused edit).
    virtual void Reset() = 0;
    // Writes the control's value into the record.
    virtual void UpdateRecord() = 0;
};
} // namespace qel

// A button that can size itself to its caption; it grows to fit and never shrinks. A caption
// set through SetText re-applies the size (QAbstractButton::setText is not virtual).
class TQelButton : public QPushButton, public IControlAutoSize
{
    Q_OBJECT

public:
    explicit TQelButton(QWidget *AParent = nullptr);
    ~TQelButton() override;

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue);
    void SetText(const QString &AText);

    // IControlAutoSize
    bool GetAutoSize() override { return FAutoSize; }
    void CalcIdealSize(QSizeF &ASize) override;

protected:
    bool event(QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void ApplyIdealSize();

    bool FAutoSize = false;
    bool FApplying = false;
};

// A check box with an optional third, "empty" state (AllowGrayed). OnChange fires on every new
// IsChecked, whoever set it; callers wrap their own changes in a TSkipChange to stay quiet.
// A click or Space by the merchant goes through the bound edit link.
class TQelCheckBox : public QWidget
{
    Q_OBJECT

public:
    explicit TQelCheckBox(QWidget *AParent = nullptr);
    ~TQelCheckBox() override;

    QString Text() const;
    void SetText(const QString &AText);
    bool IsChecked() const { return FIsChecked; }
    void SetIsChecked(bool AValue);
    bool IsEmpty() const { return FIsEmpty; }
    // Only with AllowGrayed; true also checks the box.
    void SetIsEmpty(bool AValue);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool AValue);
    bool IsPressed() const { return FIsPressed; }
    void ToggleState();

    // The value for data links: empty while grayed and empty, else the Boolean IsChecked.
    QVariant Data() const;
    void SetData(const QVariant &AValue);

    const qel::TNotifyEvent &OnChange() const { return FOnChange; }
    void SetOnChange(qel::TNotifyEvent AHandler) { FOnChange = std::move(AHandler); }
    qel::IControlEditLink *EditLink() const { return FEditLink; }
    void SetEditLink(qel::IControlEditLink *ALink) { FEditLink = ALink; }

    QSize sizeHint() const override;

signals:
    // A toggle by the merchant (click or Space), after the value changed.
    void UserToggled();

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    bool LinkReadOnly() const;
    void UserToggle();
    void UpdateBackgrounds();
    void SetPressed(bool AValue);

    QWidget *FBox = nullptr;
    QWidget *FBackground = nullptr;
    QWidget *FBackgroundGrayed = nullptr;
    QLabel *FText = nullptr;
    qel::TNotifyEvent FOnChange;
    qel::IControlEditLink *FEditLink = nullptr;
    QPoint FPressPoint;
    bool FAllowGrayed = false;
    bool FIsEmpty = false;
    bool FIsChecked = false;
    bool FPressing = false;
    bool FIsPressed = false;
    bool FIsPan = false;
};

// A text control that keeps a label column on its left: the left padding is always the label
// column's length, the other sides are the padding the user set. The child controls go into
// Layout().
class TCustomLabeledContainer : public QWidget
{
    Q_OBJECT

public:
    explicit TCustomLabeledContainer(QWidget *AParent = nullptr);
    ~TCustomLabeledContainer() override;

    QString Text() const;
    void SetText(const QString &AText);
    float LabelColumnLength() const { return FLabelColumnLength; }
    void SetLabelColumnLength(float AValue);
    QMargins Padding() const { return contentsMargins(); }
    void SetPadding(const QMargins &APadding);
    QLabel *LabelRect() const { return FLabelRect; }

    QSize sizeHint() const override { return QSize(250, 38); }

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void ApplyPadding();
    void SizeLabelRect();

    QLabel *FLabelRect = nullptr;
    QMargins FSavedPadding;
    float FLabelColumnLength = 150;
};

class TLabeledContainer : public TCustomLabeledContainer
{
    Q_OBJECT

public:
    using TCustomLabeledContainer::TCustomLabeledContainer;
};

class TQelSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit TQelSplitter(QWidget *AParent = nullptr) : QSplitter(AParent) {}
};

// The number of visible tabs, and the page of the first visible tab (nothing when none is).
int CountVisibleTabs(const QTabWidget *ATabControl);
QWidget *FirstVisibleTab(const QTabWidget *ATabControl);

namespace qel {
// Enter in AScope (a pop-up, a drawer, a dialog that is no QDialog) presses AButton, as a
// desktop window's default button does. A focused push or tool button takes Enter itself; a
// radio or check box passes it on and keeps Space; the controls that keep Enter for their own
// meaning (multi-line editors, grids, open lists) never pass it on. The link goes with the
// button.
void SetDefaultButton(QWidget *AScope, QAbstractButton *AButton);

// Registers the labelled containers, the button, the check box and the splitter.
void RegisterStdCtrlsClasses();
} // namespace qel
