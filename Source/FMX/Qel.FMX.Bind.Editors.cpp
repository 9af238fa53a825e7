#include "Qel.FMX.Bind.Editors.h"

#include <QPointer>

#include "Qel.Data.Bind.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.StdCtrls.h"

namespace
{
// A check box's value is its data value (empty for the grayed state); the merchant's click or
// Space is the user's change, a value set by code is not.
class TCheckBoxAdapter final : public TQelControlAdapter
{
public:
    explicit TCheckBoxAdapter(TQelCheckBox *ABox) : TQelControlAdapter(ABox), FBox(ABox) {}
    QVariant Value() const override { return FBox ? FBox->Data() : QVariant(); }
    void SetValue(const QVariant &AValue) override
    {
        if (FBox)
            FBox->SetData(AValue);
    }
    QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                              std::function<void()> AHandler) override
    {
        return QObject::connect(FBox, &TQelCheckBox::UserToggled, AContext,
                                [AHandler] { AHandler(); });
    }

private:
    QPointer<TQelCheckBox> FBox;
};
} // namespace

namespace qel
{
void RegisterBindEditors()
{
    TControlAdapters::Instance().Register<TQelCheckBox, TCheckBoxAdapter>();
}
} // namespace qel
