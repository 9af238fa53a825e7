#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <QString>

// One promotion picture, the resource "PROMO_<index>" (1-based), loaded when it is made.
class TPromoInfoItem final
{
public:
    // Raises EQelException when the resource is missing.
    explicit TPromoInfoItem(int AIndex);
    int Index() const { return FIndex; }
    const QImage &ImageGraphic() const { return FImageGraphic; }

private:
    int FIndex = 0;
    QImage FImageGraphic;
};

// The promotion pictures that rotate on the top page while a download runs.
class TPromoInfo final
{
public:
    // Appends ACount items numbered on from the current count plus 1.
    void AddItems(int ACount);
    // The next item after the last one shown, from the first again after the last; none for
    // an empty list.
    const TPromoInfoItem *GetNextPromo();
    // The item at the 0-based position; none outside the list.
    const TPromoInfoItem *GetPromoItem(int AIndex) const;
    int PromotionCount() const { return int(FItems.size()); }
    int LastPromoIndex() const { return FLastPromoIndex; }
    void SetLastPromoIndex(int AIndex) { FLastPromoIndex = AIndex; }

private:
    std::vector<std::unique_ptr<TPromoInfoItem>> FItems;
    int FLastPromoIndex = -1;
};

// A picture of the setup program's resources (":/setup/NAME"); raises when it is missing.
QImage SetupPicture(const QString &AName);
