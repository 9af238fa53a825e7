#pragma once

#include <QWidget>

#include "Qel.UITypes.h"

class QLabel;
class TFormatLabel;
class TQelStyledControl;

// One borderless window that serves twice: the splash screen on which start-up reports its
// steps, and later the About window, which any click or a switch to another window closes.
class TViewSplash final : public QWidget, public ISplash
{
    Q_OBJECT

public:
    explicit TViewSplash(QWidget *AOwner = nullptr);
    ~TViewSplash() override;

    void ShowSplash() override;
    void HideSplash() override;
    void ShowAbout() override;
    void UpdateMessage(const QString &AMessage) override;
    void UpdatePosition(qint64 APosition) override;

    bool IsAboutMode() const { return FIsAboutMode; }
    TModalResult ModalResult() const { return FModalResult; }

    // The elements (tests).
    QLabel *VersionLabel() const { return lblVersion; }
    QLabel *WebUrlLabel() const { return lblWebUrl; }
    QLabel *CompanyLabel() const { return lblCompany; }
    TFormatLabel *LogLabel() const { return LabelLog; }
    TQelStyledControl *Logo() const { return ControlLogo; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FormDeactivate();
    void FormMouseDown();
    void lblWebUrlClick();

    bool FIsAboutMode = false;
    // The window has been painted since it was last shown: from then on a message repaints only
    // its text.
    bool FPainted = false;
    TModalResult FModalResult = mrNone;
    TQelStyledControl *bg = nullptr;
    TQelStyledControl *ControlLogo = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblWebUrl = nullptr;
    QLabel *lblCompany = nullptr;
    TFormatLabel *LabelLog = nullptr;
};
