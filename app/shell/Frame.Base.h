#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.Messaging.h"
#include "Qel.Model.h"

class IQelNotificationCenter;
class TFrameBase;
class TViewModel;

// A frame class found by name: the registry name and the class's meta-object. Empty (false)
// when the name is not registered as a frame.
struct TFrameClass
{
    QString Name;
    const QMetaObject *Meta = nullptr;

    explicit operator bool() const { return Meta != nullptr; }
    bool InheritsFrom(const QMetaObject &ABase) const { return Meta && Meta->inherits(&ABase); }
    // Runs on a new frame before its AfterConstruction (to hand it what its construction needs).
    using TSetUp = std::function<void(TFrameBase *)>;

    // A new frame of the class; nullptr for an empty class.
    TFrameBase *Create(QWidget *AParent = nullptr, const TSetUp &ASetUp = {}) const;
};

// Base of every view and frame: a logged life cycle, show and hide that run their hooks only on
// real transitions, and the standard reaction to its view model's listener codes. Descendants
// put their controls into LayoutClient(). Two-phase: whoever creates a frame by name calls
// AfterConstruction once (TFrameClass::Create does).
class TFrameBase : public QWidget
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TFrameBase(QWidget *AOwner = nullptr);
    ~TFrameBase() override;

    // The frame class registered under AViewName when it descends from TFrameBase, else empty.
    static TFrameClass GetFrameViewClass(const QString &AViewName);

    void AfterConstruction();
    void Show();
    void Hide();
    void UpdateView();
    void UpdateView(const TModelArgs &Args);
    void ViewBeginUpdate();
    void ViewEndUpdate();
    bool VisibleState() const { return FVisibleState; }

    QString DisplayName() { return GetViewTitle(); }
    QString ImageName() { return GetImageName(); }
    QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }
    TViewModel *ParentViewModel() const { return FParentViewModel; }
    void SetParentViewModel(TViewModel *AValue) { FParentViewModel = AValue; }
    const TNotifyEvent &OnHide() const { return FOnHide; }
    void SetOnHide(TNotifyEvent AValue) { FOnHide = std::move(AValue); }
    QWidget *LayoutClient() const { return FClient; }

    // The view model seen as interface I; nullptr when it is none.
    template <class I> I *CastViewModelAs() { return dynamic_cast<I *>(GetViewModelObject()); }
    std::shared_ptr<IQelNotificationCenter> GetNotificationCenter() const;

    // The listener of the view model's codes (refresh starting/finished, data shown).
    virtual void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData);

protected:
    virtual void DoShow();
    virtual void DoHide();
    virtual void AfterCreateView() {}
    virtual void SetupView() {}
    virtual void DoBeginUpdate() {}
    virtual void DoEndUpdate() {}
    virtual void DoUpdateView(const TModelArgs &Args) { Q_UNUSED(Args) }
    virtual IInterface *GetViewModelObject() { return nullptr; }
    virtual QString GetViewTitle() { return QString(); }
    virtual QString GetImageName() { return QString(); }

    void LogStep(const QString &AStep) const;

private:
    QWidget *FClient = nullptr;
    bool FVisibleState = false;
    TNotifyEvent FOnHide;
    TViewModel *FParentViewModel = nullptr; // the list's view model, not owned
    bool FConstructed = false;
};

// Frames kept by name; the dictionary does not own them. A frame freed elsewhere drops out of
// it by itself (looked up by its TagString, the "TagString" property).
class TDictionaryFrames final : public QObject
{
    Q_OBJECT
public:
    explicit TDictionaryFrames(QObject *AParent = nullptr) : QObject(AParent) {}
    ~TDictionaryFrames() override;

    void Add(const QString &AKey, TFrameBase *AFrame);
    // Removes the entry without freeing the frame; the frame, or nullptr.
    TFrameBase *Extract(const QString &AKey);
    TFrameBase *Value(const QString &AKey) const;
    bool ContainsKey(const QString &AKey) const { return FItems.count(AKey) != 0; }
    int Count() const { return int(FItems.size()); }
    QStringList Keys() const;
    // Frees every frame and empties the dictionary.
    void ClearAndFree();

private:
    void FrameDestroyed(QObject *AObject);

    std::map<QString, TFrameBase *> FItems;
    std::map<TFrameBase *, QMetaObject::Connection> FWatches;
};

// Registers frame class T under AName: created by name through the class registry, and known
// as a frame to GetFrameViewClass.
void RegisterFrameClassMeta(const QString &AName, const QMetaObject *AMeta);
template <class T> void RegisterFrameClass(const QString &AName);

// The "TagString" property of a frame (the main window keys its views by it).
QString FrameTagString(const QObject *AFrame);
void SetFrameTagString(QObject *AFrame, const QString &AValue);

template <class T> void RegisterFrameClass(const QString &AName)
{
    qel::TClassRegistry::Instance().Register<T>(AName);
    RegisterFrameClassMeta(AName, &T::staticMetaObject);
}
