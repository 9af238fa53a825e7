#pragma once

#include "Frame.Base.h"
#include "Qel.SysUtils.h"

class QComboBox;
class QLabel;
class QPushButton;
class TPaginations;
class TShopifyObj;

// The page switcher under a list grid: previous and next buttons and the list of page numbers,
// bound to the list's pagination object.
class TFramePagination : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFramePagination(QWidget *AOwner = nullptr);
    ~TFramePagination() override;

    // Must be a TPaginations (or nothing); any other object raises an invalid-cast error.
    void SetViewModel(TShopifyObj *AValue);
    TPaginations *ViewModel() const { return FViewModel; }

    QPushButton *PagePrev() const { return FBtnPagePrev; }
    QPushButton *PageNext() const { return FBtnPageNext; }
    QComboBox *Pages() const { return FCbPages; }
    // "Loading the catalogue: N products so far" while the list's fill stores pages.
    QLabel *FillProgress() const { return FLblFill; }

protected:
    void DoUpdateView(const TModelArgs &Args) override;

private:
    void RebuildPages();
    void cbPagesChange(int AIndex);

    TPaginations *FViewModel = nullptr; // not owned
    TSkipChange FPagesChange;
    QPushButton *FBtnPagePrev = nullptr;
    QPushButton *FBtnPageNext = nullptr;
    QComboBox *FCbPages = nullptr;
    QLabel *FLblFill = nullptr;
};
