/*
 * Remembers which editor belongs to which field and builds the live bindings from that list. Add
 * records a link and makes it at once when a data set is known; otherwise the link waits for
 * SetBindSource. A new bind source, or a model reset that brings another data set, goes through
 * Relink, which replaces the whole bindings list.
 */
#include "Frame.FieldLinks.h"

#include <QWidget>

#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"

namespace qel {
TQelDataSet *BindSourceDataSet(const QObject *ABindSource)
{
    if (auto *model = qobject_cast<const TQelDataSetModel *>(ABindSource))
        return model->DataSet();
    return nullptr;
}

TFrameFieldLinks::TFrameFieldLinks(QObject *AParent)
    : QObject(AParent), FBindings(std::make_unique<TBindingsList>())
{
}

TFrameFieldLinks::~TFrameFieldLinks()
{
    // The reset handler uses the members, so it is cut off before they go.
    disconnect(FResetConnection);
    FBindings.reset();
}

void TFrameFieldLinks::Add(const QString &AFieldName, QWidget *AEditor, TLinkMaker AMaker)
{
    if (!AEditor)
        return;
    FLinks.push_back({AFieldName, AEditor, std::move(AMaker)});
    if (FDataSet) {
        MakeLink(FLinks.back());
        SetBindingsActive(FBindings.get(), FActive);
    }
}

void TFrameFieldLinks::SetBindSource(QObject *ABindSource)
{
    disconnect(FResetConnection);
    FBindSource = ABindSource;
    if (auto *model = qobject_cast<TQelDataSetModel *>(ABindSource))
        FResetConnection = connect(model, &QAbstractItemModel::modelReset, this, [this] {
            // A reset that keeps the same data set leaves the bindings as they are.
            if (BindSourceDataSet(FBindSource) != FDataSet)
                Relink();
        });
    Relink();
}

void TFrameFieldLinks::SetActive(bool AValue)
{
    FActive = AValue;
    SetBindingsActive(FBindings.get(), AValue);
}

void TFrameFieldLinks::Relink()
{
    // The old list is destroyed here, so a pointer taken earlier from BindingsList() is no longer
    // valid.
    FBindings = std::make_unique<TBindingsList>();
    FDataSet = BindSourceDataSet(FBindSource);
    if (!FDataSet)
        return;
    for (const TLink &link : FLinks)
        if (link.Editor)
            MakeLink(link);
    SetBindingsActive(FBindings.get(), FActive);
}

void TFrameFieldLinks::MakeLink(const TLink &ALink)
{
    if (ALink.Maker)
        ALink.Maker(FBindings.get(), ALink.FieldName, ALink.Editor, FDataSet);
    else
        CreateLinkControlToField(FBindings.get(), ALink.FieldName, ALink.Editor, FDataSet);
}
} // namespace qel
