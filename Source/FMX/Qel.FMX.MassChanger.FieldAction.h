#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "Qel.FMX.Editor.h"

// Makes an editor-kind object (its "class"); the vertical grid's row classes convert to it.
using TQelEditPropertiesClass = std::function<TQelEditProperties *(QObject *AParent)>;

template <class T> TQelEditPropertiesClass EditPropertiesClass()
{
    return [](QObject *AParent) -> TQelEditProperties * { return new T(AParent); };
}

// One rule of the mass changer: the value editors it needs, side by side, and the new value of
// a record computed from its old one. Init is called once after creation; PostEditValues reads
// the editors once before a run, then CalculateNewValue runs for every record.
class TQelMassChangerFieldAction : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ValueBoxWidth = 160;

    explicit TQelMassChangerFieldAction(QWidget *AOwner = nullptr);
    ~TQelMassChangerFieldAction() override;

    // The action's title, asked of the class; the base has none (EAbstractError).
    static QString GetTitle();

    void Init(const TQelEditPropertiesClass &AEditPropertiesClass);
    // The largest right edge of the value editors (0 without any).
    float CalcWidth() const;
    float BestHeight() const { return FBestHeight; }
    const QList<TQelEditPropertiesClass> &ValueEditProperties() const
    {
        return FValueEditProperties;
    }
    const QList<QWidget *> &ValueBoxList() const { return FValueBoxList; }
    // The editor-kind object of each value editor, in order.
    QList<TQelEditProperties *> ValueBoxListProp() const;
    TQelEditProperties *EditProperties() const { return FEditProperties.get(); }

    virtual void PostEditValues();
    virtual QVariant CalculateNewValue(const QVariant &AOldValue);
    virtual void OnActionWasSelected(const QVariant &AOldValue,
                                     const QList<QWidget *> &AValueBoxes);

protected:
    virtual void CreateValueBoxes();
    virtual void AddValueBox(QWidget *AControl);

    void resizeEvent(QResizeEvent *AEvent) override;
    // Lays the value editors out from the left, each with its margins, as high as the action.
    void RealignValueBoxes();

    std::unique_ptr<TQelEditProperties> FEditProperties;
    TQelEditPropertiesClass FEditPropertiesClass;
    QList<TQelEditPropertiesClass> FValueEditProperties;
    std::vector<QPointer<TQelEditProperties>> FValueBoxListProp;
    QList<QWidget *> FValueBoxList;
    float FBestHeight = 0;

private:
    void ClearValueBoxes();
};

// A value that the merchant left out: no value, a null, a nil object or an empty list.
bool IsValueAbsent(const QVariant &AValue);
// Sets the prompt of an edit or a combo edit; other controls are left alone.
void SetValueBoxPrompt(QWidget *AControl, const QString &APrompt);

class TFieldActionSetTo : public TQelMassChangerFieldAction
{
    Q_OBJECT

public:
    using TQelMassChangerFieldAction::TQelMassChangerFieldAction;
    static QString GetTitle();
    const QVariant &Value() const { return FValue; }
    void PostEditValues() override;
    QVariant CalculateNewValue(const QVariant &AOldValue) override;

protected:
    void CreateValueBoxes() override;
    QVariant FValue;
};

class TFieldActionAppend : public TFieldActionSetTo
{
    Q_OBJECT

public:
    using TFieldActionSetTo::TFieldActionSetTo;
    static QString GetTitle();
    QVariant CalculateNewValue(const QVariant &AOldValue) override;
};

class TFieldActionPrepend : public TFieldActionSetTo
{
    Q_OBJECT

public:
    using TFieldActionSetTo::TFieldActionSetTo;
    static QString GetTitle();
    QVariant CalculateNewValue(const QVariant &AOldValue) override;
};

class TFieldActionAppendTag : public TFieldActionAppend
{
    Q_OBJECT

public:
    using TFieldActionAppend::TFieldActionAppend;
    QVariant CalculateNewValue(const QVariant &AOldValue) override;
};

class TFieldActionRemoveTag : public TFieldActionAppend
{
    Q_OBJECT

public:
    using TFieldActionAppend::TFieldActionAppend;
    static QString GetTitle();
    QVariant CalculateNewValue(const QVariant &AOldValue) override;
};

class TFieldActionIncreaseByValue : public TFieldActionSetTo
{
    Q_OBJECT

public:
    using TFieldActionSetTo::TFieldActionSetTo;
    static QString GetTitle();
    QVariant CalculateNewValue(const QVariant &AOldValue) override;
};

class TFieldActionDecreaseByValue : public TFieldActionSetTo
{
    Q_OBJECT

public:
    using TFieldActionSetTo::TFieldActionSetTo;
    static QString GetTitle();
    QVariant CalculateNewValue(const QVariant &AOldValue) override;
};

class TFieldActionIncreaseByPercent : public TFieldActionSetTo
{
    Q_OBJECT

public:
    using TFieldActionSetTo::TFieldActionSetTo;
    static QString GetTitle();
    QVariant CalculateNewValue(const QVariant &AOldValue) override;
};

class TFieldActionDecreaseByPercent : public TFieldActionSetTo
{
    Q_OBJECT

public:
    using TFieldActionSetTo::TFieldActionSetTo;
    static QString GetTitle();
    QVariant CalculateNewValue(const QVariant &AOldValue) override;
};

class TFieldActionReplace : public TQelMassChangerFieldAction
{
    Q_OBJECT

public:
    using TQelMassChangerFieldAction::TQelMassChangerFieldAction;
    static QString GetTitle();
    const QVariant &ValueFrom() const { return FFrom; }
    const QVariant &ValueTo() const { return FTo; }
    void PostEditValues() override;
    QVariant CalculateNewValue(const QVariant &AOldValue) override;

protected:
    void CreateValueBoxes() override;
    QVariant FFrom;
    QVariant FTo;
};

// An action class as the mass changer lists it: its title without an object, and a new
// action of that class.
class TQelMassChangerFieldActionClass
{
public:
    using TCreate = std::function<TQelMassChangerFieldAction *(QWidget *AOwner)>;

    template <class T> static TQelMassChangerFieldActionClass Of()
    {
        return TQelMassChangerFieldActionClass(
            &T::GetTitle,
            [](QWidget *AOwner) -> TQelMassChangerFieldAction * { return new T(AOwner); },
            &T::staticMetaObject);
    }

    QString GetTitle() const { return FGetTitle(); }
    TQelMassChangerFieldAction *Create(QWidget *AOwner) const { return FCreate(AOwner); }
    const QMetaObject *MetaObject() const { return FMetaObject; }
    QString ClassName() const { return QString::fromLatin1(FMetaObject->className()); }
    bool operator==(const TQelMassChangerFieldActionClass &AOther) const
    {
        return FMetaObject == AOther.FMetaObject;
    }

private:
    TQelMassChangerFieldActionClass(QString (*AGetTitle)(), TCreate ACreate,
                                    const QMetaObject *AMetaObject)
        : FGetTitle(AGetTitle), FCreate(std::move(ACreate)), FMetaObject(AMetaObject)
    {
    }

    QString (*FGetTitle)() = nullptr;
    TCreate FCreate;
    const QMetaObject *FMetaObject = nullptr;
};

namespace qel {
// Registers the action classes by class name.
void RegisterFieldActionClasses();
} // namespace qel
