#pragma once

#include <QWidget>

#include "Qel.UITypes.h"

class QTimer;

// The progress overlay of a list view: covers its parent while a refresh runs.
class TFrameProgress final : public QWidget, public ISplash
{
    Q_OBJECT
public:
    explicit TFrameProgress(QObject *AOwner = nullptr);

    void ShowSplash() override;
    void HideSplash() override;
    void ShowAbout() override {}
    void UpdateMessage(const QString &AMessage) override { Q_UNUSED(AMessage) }
    void UpdatePosition(qint64 APosition) override { Q_UNUSED(APosition) }

    bool IsAnimating() const;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FitParent();

    QWidget *FIndicator = nullptr;
    QTimer *FAnimation = nullptr;
};
