#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QString>
#include <QVariantList>

#include "Qel.FMX.MassChanger.FieldAction.h"
#include "Qel.FMX.VerticalGrid.h"
#include "View.Content.h"

class TViewModelChanges;

// One field the mass changer may change: the record field, its row parameters (caption,
// editor kind, required) and its actions, "Set to" and "Replace" first.
struct TMassLineConfig
{
    QString FieldName;
    TVerticalGridRowParams Param;
    QList<TQelMassChangerFieldActionClass> Actions;
};

// Changes fields of many records at once by rules, over a fresh view model of the list's
// class that loads exactly the list's selection.
class TViewMassChanger : public TViewContent
{
    Q_OBJECT

public:
    explicit TViewMassChanger(QWidget *AOwner = nullptr);
    ~TViewMassChanger() override;

    // Takes AViewModel (a new one of the list's class) with the list's selected IDs and
    // listens to it.
    void AddModel(std::unique_ptr<TViewModelChanges> AViewModel, const QVariantList &ASelectedIDs);
    void AddField(const QString &AField, const TVerticalGridRowParams &AProp,
                  const QList<TQelMassChangerFieldActionClass> &AActions = {});
    const std::vector<std::unique_ptr<TMassLineConfig>> &Fields() const { return FFields; }
    TViewModelChanges *ViewModel() const { return FViewModel.get(); }

    // The store's limit on a bulk variant change, in words a merchant understands; true when
    // AMessage was that limit.
    static bool RewriteInputSizeError(QString &AMessage);

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

protected:
    IInterface *GetViewModelObject() override;
    QString GetViewTitle() override;

private:
    std::vector<std::unique_ptr<TMassLineConfig>> FFields;
    std::unique_ptr<TViewModelChanges> FViewModel;
    QVariantList FSelectedIDs; // the copy the view model refers to
};
