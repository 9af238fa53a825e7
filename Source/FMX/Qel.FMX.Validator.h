#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFlags>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "Qel.FMX.Controls.h"
#include "Qel.Validator.h"

// Where the hint popup opens relative to its control (before the horizontal offset).
enum class TPlacement
{
    Bottom,
    Top,
    Left,
    Right,
    Center,
    BottomCenter,
    TopCenter
};

enum TValidationType
{
    vtOnChange = 0x1,
    vtOnExit = 0x2
};
Q_DECLARE_FLAGS(TValidationTypes, TValidationType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TValidationTypes)

using TValueValidators = QList<std::shared_ptr<IValueValidate>>;
using TAfterValidateProc = std::function<void(bool AValid)>;

// What the validator keeps of one registered control.
struct TMMControlValidationInfo
{
    TValueValidators Validators;
    QString ValidationMessage;
    TPlacement MessagePlacement = TPlacement::Bottom;
    QString MessageImageName;
    qel::TNotifyEvent OldOnChangeProc;
    qel::TNotifyEvent OldOnExitProc;
    TValidationTypes ValidationTypes;
    TAfterValidateProc AfterValidateProc;
    QPointer<QWidget> Effect;
    // Whether the control's change and exit already lead here: a control is chained once.
    bool ChangeChained = false;
    bool ExitChained = false;
};

// Watches registered controls: validates them when they change or lose the focus, marks an
// invalid one with an effect and explains the failure in a hint popup beside it.
class TQelValidator : public TQelCustomValidator
{
    Q_OBJECT

public:
    using TGetEffectEvent =
        std::function<void(QObject *ASender, QWidget *AControl, QWidget *&AEffect)>;
    using TValidateEvent =
        std::function<void(QObject *ASender, QWidget *AControl, QString &AMessage, bool &AHandled)>;

    explicit TQelValidator(QObject *AOwner = nullptr);
    ~TQelValidator() override;

    // False for no control or no validators; otherwise (re-)registers the control.
    bool AddControl(QWidget *AControl, const TValueValidators &AValidators,
                    const QString &AInfoPopupText = QString(),
                    TAfterValidateProc AAfterValidateProc = nullptr,
                    TPlacement AMessagePlacement = TPlacement::Bottom,
                    const QString &AMessageImageLink = QString(),
                    TValidationTypes AValidationTypes = TValidationTypes(vtOnChange | vtOnExit));

    // IValidator: Validate visits the enabled controls, shows the first failure and focuses
    // it; IsValid shows nothing.
    bool Validate() override;
    bool IsValid() override;

    bool ValidateControl(QWidget *AControl, bool AShowInfo);
    // The validators alone: no marks, no hint; false for a control that is not registered.
    bool IsValidControl(QWidget *AControl);
    QWidget *FirstNotValid(bool AShowInfo);
    bool IsContainControl(QWidget *AControl) const;
    // AValidatorClass is asked with dynamic_cast (a type test of the kinds below).
    bool
    IsContainControlValidator(QWidget *AControl,
                              const std::function<bool(const IValueValidate *)> &AIsOfClass) const;
    template <class T> bool IsContainControlValidator(QWidget *AControl) const
    {
        return IsContainControlValidator(AControl, [](const IValueValidate *AValidator) {
            return dynamic_cast<const T *>(AValidator) != nullptr;
        });
    }

    const QString &ValidationMessage() const { return FValidationMessage; }
    QWidget *ValidationHintPopup() const { return FValidationHintPopup; }
    QLabel *ValidationHintText() const { return FHintText; }
    bool IsHintOpen() const;
    // The control's effect while it has one.
    QWidget *ControlEffect(QWidget *AControl) const;

    const TGetEffectEvent &OnGetEffect() const { return FOnGetEffect; }
    void SetOnGetEffect(TGetEffectEvent AHandler) { FOnGetEffect = std::move(AHandler); }
    const TValidateEvent &OnValidate() const { return FOnValidate; }
    void SetOnValidate(TValidateEvent AHandler) { FOnValidate = std::move(AHandler); }

protected:
    virtual QWidget *CreateEffect(QWidget *AControl);
    virtual bool DoValidate(TMMControlValidationInfo &AInfo, QWidget *AControl, QString &AMessage);
    virtual void ShowValidationHint(QWidget *AControl);

    void EnabledChanged() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    struct TEntry
    {
        QWidget *Control = nullptr;
        TMMControlValidationInfo Info;
    };

    TEntry *Find(const QWidget *AControl);
    const TEntry *Find(const QWidget *AControl) const;
    bool ValidateEntry(QWidget *AControl, TMMControlValidationInfo &AInfo);
    void ChainChange(QWidget *AControl, TMMControlValidationInfo &AInfo);
    void ChainExit(QWidget *AControl, TMMControlValidationInfo &AInfo);
    void ControlChanged(QWidget *AControl);
    void ControlExited(QWidget *AControl);
    void ControlDestroyed(QObject *AControl);
    void Unchain(QWidget *AControl, TMMControlValidationInfo &AInfo);
    void EnsureHintPopup();
    void CloseHint();
    void UpdateHintSize();
    void PlaceHint();

    std::vector<TEntry> FControlValidators;
    QString FValidationMessage;
    QPointer<QWidget> FValidationHintPopup;
    QWidget *FValidationHintPopupPanel = nullptr;
    QPointer<QLabel> FHintText;
    QPointer<QWidget> FHintControl;
    TGetEffectEvent FOnGetEffect;
    TValidateEvent FOnValidate;
};

// ---- value validators ----

// Base of the kinds; registered through AddControl, its owner becomes the TQelValidator.
class TQelBaseValidator : public TQelValueValidator
{
public:
    using TQelValueValidator::TQelValueValidator;
    void SetValidatorOwner(QObject *AOwner) { SetOwner(AOwner); }

protected:
    // The value's text.
    static QString TextOf(const QVariant &AValue);
};

class TEmptyTextValidator : public TQelBaseValidator
{
public:
    explicit TEmptyTextValidator(const QString &AObjectName = QStringLiteral("The field"),
                                 bool ATrim = true);
    bool Validate(const QVariant &AValue, QString &AMessage) override;

protected:
    virtual QString FailureMessage() const;
    QString FObjectName;
    bool FTrim = true;
};

class TRequiredValueValidator : public TEmptyTextValidator
{
public:
    using TEmptyTextValidator::TEmptyTextValidator;

protected:
    QString FailureMessage() const override;
};

class TMaxTextLengthValidator : public TQelBaseValidator
{
public:
    explicit TMaxTextLengthValidator(qint64 AMaxLength,
                                     const QString &AObjectName = QStringLiteral("The field"));
    bool Validate(const QVariant &AValue, QString &AMessage) override;

private:
    qint64 FMaxLength = 0;
    QString FObjectName;
};

class TMaxTextLengthValidator255 : public TMaxTextLengthValidator
{
public:
    TMaxTextLengthValidator255() : TMaxTextLengthValidator(255) {}
};

class TMaxTextLengthValidator64 : public TMaxTextLengthValidator
{
public:
    TMaxTextLengthValidator64() : TMaxTextLengthValidator(64) {}
};

class TEmailValidator : public TQelBaseValidator
{
public:
    bool Validate(const QVariant &AValue, QString &AMessage) override;
};

class TNumberOnlyValidator : public TQelBaseValidator
{
public:
    bool Validate(const QVariant &AValue, QString &AMessage) override;
};

class TDecimalNumberValidator : public TQelBaseValidator
{
public:
    bool Validate(const QVariant &AValue, QString &AMessage) override;
};

// Valid while the properties object that made the row editor AEditor can read its text as a
// value (a number row: an empty text or a number in the user's locale); the object's reason
// is the message.
class TEditorDataValidator : public TQelBaseValidator
{
public:
    explicit TEditorDataValidator(QWidget *AEditor);
    bool Validate(const QVariant &AValue, QString &AMessage) override;

private:
    QPointer<QWidget> FEditor;
};

class TIntegerNumberValidator : public TQelBaseValidator
{
public:
    bool Validate(const QVariant &AValue, QString &AMessage) override;
};

class TAlphaValidator : public TQelBaseValidator
{
public:
    bool Validate(const QVariant &AValue, QString &AMessage) override;
};

class TAlphaNumValidator : public TQelBaseValidator
{
public:
    bool Validate(const QVariant &AValue, QString &AMessage) override;
};

class T0orGreaterValidator : public TQelBaseValidator
{
public:
    bool Validate(const QVariant &AValue, QString &AMessage) override;
};

class TContainCharsValidator : public TQelBaseValidator
{
public:
    explicit TContainCharsValidator(const QString &AValidChars);
    explicit TContainCharsValidator(const QList<QChar> &AValidChars);
    bool Validate(const QVariant &AValue, QString &AMessage) override;

private:
    QString FValidChars;
};

class TCheckBoxMustBeCheckedValidator : public TQelBaseValidator
{
public:
    bool Validate(const QVariant &AValue, QString &AMessage) override;
};

class TMyDBIdentifierValidator : public TQelBaseValidator
{
public:
    explicit TMyDBIdentifierValidator(const QString &AKind = QStringLiteral("Database name"));
    bool Validate(const QVariant &AValue, QString &AMessage) override;

private:
    QString FKind;
};

class THTTPURLValidator : public TQelBaseValidator
{
public:
    explicit THTTPURLValidator(const QStringList &AValidProtocols);
    bool Validate(const QVariant &AValue, QString &AMessage) override;
    const QStringList &ValidProtocols() const { return FValidProtocols; }

protected:
    QStringList FValidProtocols;
};

class THTTPURLValidatorHttpsHttpFtp : public THTTPURLValidator
{
public:
    THTTPURLValidatorHttpsHttpFtp();
    bool Validate(const QVariant &AValue, QString &AMessage) override;
};

namespace qel {
// The e-mail pattern the e-mail validator matches against the whole text.
const QString &EmailPattern();
// Registers the validator component.
void RegisterValidatorClasses();
} // namespace qel
