#pragma once

#include <QString>

#include "Frame.Bind.h"

class TQelKeyVerticalGrid;

namespace qel {
class TFrameFieldLinks;
}

// The search-engine fields, the handle and the tags of the focused product.
class TFrameProductMeta : public TFrameBind
{
    Q_OBJECT

public:
    explicit TFrameProductMeta(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);
    ~TFrameProductMeta() override;

    TQelKeyVerticalGrid *Grid() const { return vgData; }
    qel::TFrameFieldLinks *Links() const { return FLinks; }

protected:
    void DoSetBindSourceDB(QObject *AValue) override;
    // The links are off while the list reloads: the editors take no input meanwhile.
    void DoBeginUpdate() override;
    void DoEndUpdate() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("seo"); }
    // Off while the tab is hidden too: the tags editor rebuilt for every product the merchant
    // passes costs most of a product change, and nothing here validates what it shows.
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    void UpdateLinksActive();

    TQelKeyVerticalGrid *vgData = nullptr;
    qel::TFrameFieldLinks *FLinks = nullptr;
    bool FUpdating = false;
};
