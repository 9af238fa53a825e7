#pragma once

#include <QWidget>

// Base of the program's own windows: a top-level window (not a dialog) that closes on Escape.
class TFormBase : public QWidget
{
    Q_OBJECT
public:
    explicit TFormBase(QWidget *AOwner = nullptr);

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
};
