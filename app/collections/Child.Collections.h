#pragma once

#include "Child.DetailsList.h"

// The "Collections" screen: the store's collections, shown but not changed, with thumbnails,
// a type filter and the tabs "Details", "Products && Conditions" and "SEO".
class TChildCollections : public TChildDetailsList
{
    Q_OBJECT
public:
    explicit TChildCollections(QWidget *AOwner = nullptr);

protected:
    std::unique_ptr<TViewModelChild> ViewModelClass() override;
    QString GetViewTitle() override;
    QStringList DetailsTabClasses() const override;
    QString DetailsIDArgName() const override { return QStringLiteral("CollectionID"); }
    void AddGridColumns(TLinkGridToDataSource *ALink) override;
    TFrameBase *CreateFilterFrame(TQelMultiView *ADrawer) override;
};
