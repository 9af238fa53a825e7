#pragma once

#include "View.Child.h"
#include "View.Content.h"

class QLabel;

// Views for the names no screen area has registered yet, so the main window's switching can be
// driven before those screens exist. Each shows the name it stands for.
class TWinStandInList final : public TChildView
{
    Q_OBJECT
public:
    explicit TWinStandInList(QWidget *AOwner = nullptr);

protected:
    void DoShow() override;

private:
    QLabel *FLabel = nullptr;
};

// A full-area view (settings, release notes): a "Back" button (btnBack) hides it; the last
// "SettingsMode" it was given is kept in the property of that name.
class TWinStandInView final : public TViewContent
{
    Q_OBJECT
public:
    explicit TWinStandInView(QWidget *AOwner = nullptr);

protected:
    void DoShow() override;
    void DoUpdateView(const TModelArgs &Args) override;

private:
    QLabel *FLabel = nullptr;
};
