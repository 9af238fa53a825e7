#pragma once

#include <QPointer>
#include <QString>

#include "Frame.Bind.h"
#include "Qel.Validator.h"

class QWidget;
class TQelKeyVerticalGrid;
class TQelValidator;
class TViewModelChanges;

namespace qel {
class TFrameFieldLinks;
}

// The main fields of the focused product; the title and the vendor are checked before a save.
class TFrameProductDetails : public TFrameBind, public IValidator
{
    Q_OBJECT

public:
    explicit TFrameProductDetails(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);
    ~TFrameProductDetails() override;

    TQelKeyVerticalGrid *Grid() const { return vgData; }
    TQelValidator *Validator() const { return FValidator; }
    qel::TFrameFieldLinks *Links() const { return FLinks; }
    const QString &ProductID() const { return FProductID; }

    // IValidator, through the validator component.
    bool IsValid() override;
    bool Validate() override;

protected:
    void DoUpdateView(const TModelArgs &Args) override;
    void DoBeginUpdate() override;
    void DoEndUpdate() override;
    void DoSetBindSourceDB(QObject *AValue) override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("details"); }

private:
    void CreateRows();
    void RegisterValidation(QWidget *AEditor, const QString &AFieldName, const QString &AName);
    void ValidatorValidate(QWidget *AControl, bool &AHandled);
    // Marks the invalid editors, unless the validator is off or the list is inserting.
    void ValidateNow();
    // The field of the bound record has no value yet (null: never typed into).
    bool FieldUntouched(const QString &AFieldName) const;
    // The view model of the list view that owns the bind source.
    TViewModelChanges *ListViewModel() const;

    QString FProductID;
    TQelValidator *FValidator = nullptr;
    TQelKeyVerticalGrid *vgData = nullptr;
    qel::TFrameFieldLinks *FLinks = nullptr;
    QPointer<QWidget> FTitleEditor;
    QPointer<QWidget> FVendorEditor;
    bool FValidatorWasEnabled = true;
};
