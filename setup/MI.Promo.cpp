#include "MI.Promo.h"

#include "Qel.Exceptions.h"

QImage SetupPicture(const QString &AName)
{
    QImage image(QStringLiteral(":/setup/") + AName);
    if (image.isNull())
        throw EQelException(QStringLiteral("Resource %1 not found").arg(AName));
    return image;
}

TPromoInfoItem::TPromoInfoItem(int AIndex)
    : FIndex(AIndex), FImageGraphic(SetupPicture(QStringLiteral("PROMO_%1").arg(AIndex)))
{
}

void TPromoInfo::AddItems(int ACount)
{
    for (int i = 0; i < ACount; ++i)
        FItems.push_back(std::make_unique<TPromoInfoItem>(PromotionCount() + 1));
}

const TPromoInfoItem *TPromoInfo::GetNextPromo()
{
    if (FItems.empty())
        return nullptr;
    ++FLastPromoIndex;
    if (FLastPromoIndex >= PromotionCount())
        FLastPromoIndex = 0;
    return FItems.at(size_t(FLastPromoIndex)).get();
}

const TPromoInfoItem *TPromoInfo::GetPromoItem(int AIndex) const
{
    return AIndex >= 0 && AIndex < PromotionCount() ? FItems.at(size_t(AIndex)).get() : nullptr;
}
