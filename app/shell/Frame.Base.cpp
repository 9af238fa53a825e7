/*
 * Implements the life cycle of frames, their lookup by class name and a dictionary that forgets
 * frames as they die. A frame made by name goes through TFrameClass::Create: construction, the
 * caller's set-up, then AfterConstruction. After that Show and Hide drive the DoShow and DoHide
 * hooks, and OnViewModelMessaging turns view model codes into update calls. The registered names
 * and meta-objects are shared by the whole process and guarded by one mutex.
 */
#include "Frame.Base.h"

#include <mutex>

#include <QVBoxLayout>

#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.Notification.h"
#include "Shopify.ViewModel.h"

namespace {
const char *const TagStringProperty = "TagString";

// Names of the registered frame classes with their meta-objects.
struct TFrameClasses
{
    // Guards Metas, and is held both when a class is registered and when one is looked up.
    std::mutex Lock;
    std::map<QString, const QMetaObject *> Metas;
};

TFrameClasses &FrameClasses()
{
    // Built on first use, so frame classes can register during static initialisation whatever the
    // order of the source files.
    static TFrameClasses classes;
    return classes;
}
} // namespace

TFrameBase *TFrameClass::Create(QWidget *AParent, const TSetUp &ASetUp) const
{
    if (!Meta)
        return nullptr;
    TFrameBase *frame = qel::TClassRegistry::Instance().CreateAs<TFrameBase>(Name, AParent);
    if (!frame)
        return nullptr;
    // Must come before AfterConstruction, whose AfterCreateView hook may already need what the
    // set-up hands over.
    if (ASetUp)
        ASetUp(frame);
    frame->AfterConstruction();
    return frame;
}

void RegisterFrameClassMeta(const QString &AName, const QMetaObject *AMeta)
{
    std::lock_guard guard(FrameClasses().Lock);
    // Registering a name again replaces its earlier meta-object.
    FrameClasses().Metas[AName] = AMeta;
}

QString FrameTagString(const QObject *AFrame)
{
    return AFrame ? AFrame->property(TagStringProperty).toString() : QString();
}

void SetFrameTagString(QObject *AFrame, const QString &AValue)
{
    if (AFrame)
        AFrame->setProperty(TagStringProperty, AValue);
}

TFrameBase::TFrameBase(QWidget *AOwner) : QWidget(AOwner)
{
    // The class name is the base's here: descendants are not built yet.
    LogStep(QStringLiteral("Create"));
    // The default size, which is also the dialog size when TFormModal shows a frame class that
    // sets no other.
    resize(515, 417);
    // An explicit hide keeps Qt from showing the frame along with its parent, so it stays hidden
    // until it is shown itself.
    setVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("lClient"));
    layout->addWidget(FClient);
    LogStep(QStringLiteral("Create complete"));
}

TFrameBase::~TFrameBase()
{
    LogStep(QStringLiteral("Destroy"));
    FParentViewModel = nullptr;
    FOnHide = nullptr;
    LogStep(QStringLiteral("Destroy complete"));
}

TFrameClass TFrameBase::GetFrameViewClass(const QString &AViewName)
{
    // The name must be known to the class registry, which creates the object, and to Metas, which
    // proves that it is a frame.
    if (!qel::TClassRegistry::Instance().IsRegistered(AViewName))
        return {};
    std::lock_guard guard(FrameClasses().Lock);
    const auto found = FrameClasses().Metas.find(AViewName);
    if (found == FrameClasses().Metas.end() || !found->second->inherits(&staticMetaObject))
        return {};
    return {AViewName, found->second};
}

void TFrameBase::LogStep(const QString &AStep) const
{
    Log::i(QLatin1Char('"') + ClassName() + QStringLiteral("\" ") + AStep);
}

void TFrameBase::AfterConstruction()
{
    if (FConstructed)
        return;
    // Set before the hook runs, so a nested call from AfterCreateView returns at once.
    FConstructed = true;
    LogStep(QStringLiteral("AfterConstruction"));
    AfterCreateView();
    LogStep(QStringLiteral("AfterConstruction complete"));
}

void TFrameBase::Show()
{
    if (!isVisible())
        setVisible(true);
    // FVisibleState is kept apart from isVisible(), which is also false while a parent is hidden.
    // DoShow therefore runs once per Show and Hide pair, even if Show is called repeatedly inside
    // a hidden parent.
    if (!FVisibleState) {
        FVisibleState = true;
        DoShow();
    }
}

void TFrameBase::Hide()
{
    if (isVisible())
        setVisible(false);
    if (FVisibleState) {
        FVisibleState = false;
        DoHide();
    }
}

void TFrameBase::DoShow()
{
    LogStep(QStringLiteral("DoShow"));
    raise();
    SetupView();
    LogStep(QStringLiteral("DoShow complete"));
}

void TFrameBase::DoHide()
{
    LogStep(QStringLiteral("DoHide"));
    if (FOnHide)
        FOnHide(this);
    LogStep(QStringLiteral("DoHide complete"));
}

void TFrameBase::UpdateView()
{
    DoUpdateView({});
}

void TFrameBase::UpdateView(const TModelArgs &Args)
{
    DoUpdateView(Args);
}

void TFrameBase::ViewBeginUpdate()
{
    DoBeginUpdate();
}

void TFrameBase::ViewEndUpdate()
{
    DoEndUpdate();
}

std::shared_ptr<IQelNotificationCenter> TFrameBase::GetNotificationCenter() const
{
    // Stays null when no platform services are set up, so callers must check the result.
    std::shared_ptr<IQelNotificationCenter> center;
    if (TPlatformServices::Current())
        PlatformServiceSupports<IQelNotificationCenter>(center);
    return center;
}

void TFrameBase::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData)
{
    Q_UNUSED(Sender)
    switch (AMsgID) {
    case qel::vmBeforeRefresh:
        ViewBeginUpdate();
        break;
    case qel::vmAfterRefresh:
        ViewEndUpdate();
        break;
    case qel::vmDataShown:
        // A message without data, or with data of another type, gives a null cast and leads to an
        // update without arguments.
        if (auto *reload = dynamic_cast<TMessage<bool> *>(AData))
            UpdateView({TModelParamsHelper::ReloadData(reload->Value())});
        else
            UpdateView();
        break;
    default:
        break;
    }
}

TDictionaryFrames::~TDictionaryFrames()
{
    for (const auto &[frame, watch] : FWatches)
        disconnect(watch);
}

void TDictionaryFrames::Add(const QString &AKey, TFrameBase *AFrame)
{
    if (!AFrame)
        return;
    // Drops the entry that held the key, and its watch too if that frame has no other key.
    Extract(AKey);
    FItems[AKey] = AFrame;
    // One watch serves a frame however many keys it has: added as "A" and "B", it has two items
    // and one connection.
    if (FWatches.count(AFrame) == 0)
        FWatches[AFrame] = connect(AFrame, &QObject::destroyed, this,
                                   [this](QObject *AObject) { FrameDestroyed(AObject); });
}

TFrameBase *TDictionaryFrames::Extract(const QString &AKey)
{
    const auto found = FItems.find(AKey);
    if (found == FItems.end())
        return nullptr;
    TFrameBase *frame = found->second;
    FItems.erase(found);
    // The watch must outlive this key while another key still leads to the frame.
    const bool stillKept = std::any_of(
        FItems.begin(), FItems.end(), [frame](const auto &AItem) { return AItem.second == frame; });
    if (!stillKept) {
        disconnect(FWatches[frame]);
        FWatches.erase(frame);
    }
    return frame;
}

TFrameBase *TDictionaryFrames::Value(const QString &AKey) const
{
    const auto found = FItems.find(AKey);
    return found == FItems.end() ? nullptr : found->second;
}

QStringList TDictionaryFrames::Keys() const
{
    QStringList keys;
    for (const auto &[key, frame] : FItems)
        keys.append(key);
    return keys;
}

void TDictionaryFrames::ClearAndFree()
{
    // Weak pointers, because a frame kept under two keys would otherwise be deleted twice, and
    // deleting one frame may take a child frame with it.
    std::vector<QPointer<TFrameBase>> frames;
    for (const auto &[key, frame] : FItems)
        frames.emplace_back(frame);
    // Watches and items go before the frames, so no deletion calls back into maps that are being
    // emptied.
    for (const auto &[frame, watch] : FWatches)
        disconnect(watch);
    FWatches.clear();
    FItems.clear();
    for (const QPointer<TFrameBase> &frame : frames)
        delete frame.data();
}

void TDictionaryFrames::FrameDestroyed(QObject *AObject)
{
    // The frame is half destroyed here: compare pointers only.
    for (auto item = FItems.begin(); item != FItems.end();)
        item = item->second == AObject ? FItems.erase(item) : std::next(item);
    for (auto watch = FWatches.begin(); watch != FWatches.end(); ++watch)
        if (watch->first == AObject) {
            // The erase invalidates the iterator, and a frame has only one watch, so the loop ends
            // here.
            FWatches.erase(watch);
            break;
        }
}
