#pragma once

#include <QWidget>

// Base of the program's own windows: a top-level window with the program's border. It has no
// keys of its own: the main window must never close on a stray Escape (a dialog does).
class TFormBase : public QWidget
{
    Q_OBJECT
public:
    explicit TFormBase(QWidget *AOwner = nullptr);
};
