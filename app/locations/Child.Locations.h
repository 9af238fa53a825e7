#pragma once

#include "Child.DetailsList.h"

// The "Locations" screen: the store's locations, read only, with a status filter and the tabs
// "Details" and "Address".
class TChildLocations : public TChildDetailsList
{
    Q_OBJECT
public:
    explicit TChildLocations(QWidget *AOwner = nullptr);

    QLabel *LabelDescription() const { return FDescription; }

protected:
    std::unique_ptr<TViewModelChild> ViewModelClass() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("location"); }
    QStringList DetailsTabClasses() const override;
    QString DetailsIDArgName() const override { return QStringLiteral("ID"); }
    void AddGridColumns(TLinkGridToDataSource *ALink) override;
    TFrameBase *CreateFilterFrame(TQelMultiView *ADrawer) override;

private:
    QLabel *FDescription = nullptr;
};
