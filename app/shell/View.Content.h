#pragma once

#include "Frame.Base.h"

// Base of the views that fill the main window's content area; each showing is reported to
// analytics as a screen view named after the class.
class TViewContent : public TFrameBase
{
    Q_OBJECT
public:
    explicit TViewContent(QWidget *AOwner = nullptr);

protected:
    void DoShow() override;
};
