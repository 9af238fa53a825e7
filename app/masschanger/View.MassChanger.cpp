/*
 * Holds what one bulk change of records works on: a view model of its own, a copy of the chosen
 * IDs, and the fields with their actions. AddModel and AddField fill it. The view model then reads
 * the IDs through a raw pointer and reports back through OnViewModelMessaging, where one known
 * error gets a clearer text. The destructor undoes both links.
 */
#include "View.MassChanger.h"

#include <QCoreApplication>

#include "Shopify.ViewModel.h"

namespace
{
QString Tr(const char *AText)
{
    return QCoreApplication::translate("TViewMassChanger", AText);
}
} // namespace

TViewMassChanger::TViewMassChanger(QWidget *AOwner) : TViewContent(AOwner) {}

TViewMassChanger::~TViewMassChanger()
{
    if (FViewModel)
    {
        FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                         &TFrameBase::OnViewModelMessaging));
        // FSelectedIDs is declared after FViewModel and so is destroyed before it; without this
        // call the model would point at a list that is gone.
        FViewModel->SetSelectedIDs(nullptr);
    }
}

QString TViewMassChanger::GetViewTitle()
{
    return Tr("Mass product changer");
}

IInterface *TViewMassChanger::GetViewModelObject()
{
    return FViewModel.get();
}

void TViewMassChanger::AddModel(std::unique_ptr<TViewModelChanges> AViewModel,
                                const QVariantList &ASelectedIDs)
{
    if (FViewModel)
        FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                         &TFrameBase::OnViewModelMessaging));
    FViewModel = std::move(AViewModel);
    // A null model leaves the view without one, and FSelectedIDs keeps its former content.
    if (!FViewModel)
        return;
    FSelectedIDs = ASelectedIDs;
    FViewModel->SetSelectedIDs(&FSelectedIDs);
    FViewModel->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                   &TFrameBase::OnViewModelMessaging));
}

void TViewMassChanger::AddField(const QString &AField, const TVerticalGridRowParams &AProp,
                                const QList<TQelMassChangerFieldActionClass> &AActions)
{
    auto config = std::make_unique<TMassLineConfig>();
    config->FieldName = AField;
    config->Param = AProp;
    // These two come first for every field; AActions follow in the order given.
    config->Actions = {TQelMassChangerFieldActionClass::Of<TFieldActionSetTo>(),
                       TQelMassChangerFieldActionClass::Of<TFieldActionReplace>()};
    config->Actions += AActions;
    FFields.push_back(std::move(config));
}

bool TViewMassChanger::RewriteInputSizeError(QString &AMessage)
{
    // The whole text must match apart from case: a longer message containing these words stays as
    // it is and gives false.
    if (AMessage.compare(QLatin1String("Input size greater than 250."), Qt::CaseInsensitive) != 0)
        return false;
    AMessage = Tr("You can update variants of up to 250 products at a time.");
    return true;
}

void TViewMassChanger::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID,
                                            TMessageBase *AData)
{
    TViewContent::OnViewModelMessaging(Sender, AMsgID, AData);
    if (AMsgID != qel::vmRefreshError)
        return;
    if (auto *error = dynamic_cast<TMessageViewModelError *>(AData))
    {
        QString text = error->Message();
        if (RewriteInputSizeError(text))
            error->SetMessage(text);
    }
}
