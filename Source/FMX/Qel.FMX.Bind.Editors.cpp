#include "Qel.FMX.Bind.Editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "Qel.Data.Bind.h"
#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.NumberBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.TokenEdit.h"

namespace {
// A control whose value is its data value (Data/SetData) and whose own signal tells the
// merchant's change, a value set by code being none: the check box (a click or Space; empty for
// the grayed state) and the token edit (Enter in the inner edit, a remove click).
template <typename TControl, void (TControl::*AUserSignal)()>
class TDataControlAdapter final : public TQelControlAdapter
{
public:
    explicit TDataControlAdapter(TControl *AControl)
        : TQelControlAdapter(AControl), FControl(AControl)
    {
    }
    QVariant Value() const override { return FControl ? FControl->Data() : QVariant(); }
    void SetValue(const QVariant &AValue) override
    {
        if (FControl)
            FControl->SetData(AValue);
    }
    QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                              std::function<void()> AHandler) override
    {
        return QObject::connect(FControl.data(), AUserSignal, AContext, [AHandler] { AHandler(); });
    }

private:
    QPointer<TControl> FControl;
};

using TCheckBoxAdapter = TDataControlAdapter<TQelCheckBox, &TQelCheckBox::UserToggled>;
using TTokenEditAdapter = TDataControlAdapter<TCustomTokenEdit, &TCustomTokenEdit::UserChanged>;

// A combo edit's value is its text; typing and choosing (the list, the wheel) are the user's
// changes.
class TComboEditAdapter final : public TQelControlAdapter
{
public:
    explicit TComboEditAdapter(TQelStyledComboEdit *ABox) : TQelControlAdapter(ABox), FBox(ABox) {}
    QVariant Value() const override { return FBox ? FBox->Data() : QVariant(); }
    void SetValue(const QVariant &AValue) override
    {
        if (FBox)
            FBox->SetData(AValue);
    }
    QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                              std::function<void()> AHandler) override
    {
        // Two connections under one handle: the typing one lives as long as the box.
        QObject::connect(FBox->lineEdit(), &QLineEdit::textEdited, AContext,
                         [AHandler] { AHandler(); });
        return QObject::connect(FBox, &QComboBox::activated, AContext, [AHandler] { AHandler(); });
    }
    bool Fill(const QStringList &ADisplays, const QVariantList &AValues) override
    {
        if (!FBox)
            return false;
        const QString text = FBox->currentText();
        FBox->clear();
        for (int i = 0; i < ADisplays.size(); ++i)
            FBox->addItem(ADisplays.at(i), AValues.value(i));
        FBox->SetData(text);
        return true;
    }

private:
    QPointer<TQelStyledComboEdit> FBox;
};

// A number box's value is a number: an Integer while it shows no decimals.
class TNumberBoxAdapter final : public TQelControlAdapter
{
public:
    explicit TNumberBoxAdapter(TQelNumberBox *ABox) : TQelControlAdapter(ABox), FBox(ABox) {}
    QVariant Value() const override
    {
        if (!FBox)
            return {};
        if (FBox->decimals() == 0)
            return static_cast<qlonglong>(qRound64(FBox->value()));
        return FBox->value();
    }
    void SetValue(const QVariant &AValue) override
    {
        if (FBox)
            FBox->setValue(AValue.isNull() ? FBox->minimum() : AValue.toDouble());
    }
    QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                              std::function<void()> AHandler) override
    {
        return QObject::connect(FBox, &TQelNumberBox::UserChanged, AContext,
                                [AHandler] { AHandler(); });
    }

private:
    QPointer<TQelNumberBox> FBox;
};

// A memo's value is its plain text; any change not written by the link is the user's.
class TMemoAdapter final : public TQelControlAdapter
{
public:
    explicit TMemoAdapter(QPlainTextEdit *AMemo) : TQelControlAdapter(AMemo), FMemo(AMemo) {}
    QVariant Value() const override { return FMemo ? FMemo->toPlainText() : QVariant(); }
    void SetValue(const QVariant &AValue) override
    {
        if (!FMemo)
            return;
        const QString text = AValue.isNull() ? QString() : AValue.toString();
        if (text == FMemo->toPlainText())
            return;
        FWriting = true;
        FMemo->setPlainText(text);
        FWriting = false;
    }
    QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                              std::function<void()> AHandler) override
    {
        return QObject::connect(FMemo, &QPlainTextEdit::textChanged, AContext, [this, AHandler] {
            if (!FWriting)
                AHandler();
        });
    }

private:
    QPointer<QPlainTextEdit> FMemo;
    bool FWriting = false;
};
} // namespace

namespace qel {
void RegisterBindEditors()
{
    TControlAdapters::Instance().Register<TQelCheckBox, TCheckBoxAdapter>();
    TControlAdapters::Instance().Register<TCustomTokenEdit, TTokenEditAdapter>();
    TControlAdapters::Instance().Register<TQelStyledComboEdit, TComboEditAdapter>();
    TControlAdapters::Instance().Register<TQelNumberBox, TNumberBoxAdapter>();
    TControlAdapters::Instance().Register<QPlainTextEdit, TMemoAdapter>();
}
} // namespace qel
