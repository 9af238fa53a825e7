#include "View.Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "Frame.NavMenu.h"
#include "Qel.CheckNewVersion.h"
#include "Qel.CloseRequest.h"
#include "Qel.App.Core.h"
#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.Logs.h"
#include "Qel.SysUtils.h"
#include "Shopify.Classes.h"
#include "Shopify.Core.h"
#include "Shopify.Settings.h"
#include "Shopify.StoreSwitch.h"
#include "View.Child.h"

namespace
{
struct TActionRow
{
    const char *Name;
    const char *Text;
    const char *Icon;
};

const TActionRow ActionRows[] = {
    {"aProducts", "Products", "path_products"},
    {"aCollections", "Collections", "path_collections"},
    {"aLocations", "Locations", "path_location"},
    {"aCustomGraphQL", "Custom GraphQL", "path_view"},
    {"aSettings", "Settings", "path_settings"},
    {"aHelpMenu", "Help", "path_help"},
    {"aHelp", "Help", "path_help"},
    {"aFAQ", "FAQ", "path_help"},
    {"aAbout", "About", "path_about"},
    {"aCheckUpdate", "Check for update", "path_download"},
};

const char *const ReturnToProperty = "TagObject";

void SplashText(const QString &AText)
{
    if (const std::shared_ptr<ICore> core = AppCore())
        core->SplashMessage(AText);
}

// Analytics never stops the window: a tracker that cannot be made is logged.
void SendAnalytics(const std::function<void(TGoogleAnalyticTracker &)> &ASend)
{
    try
    {
        if (const auto tracker = AnalyticsTracker())
            ASend(*tracker);
    }
    catch (const std::exception &E)
    {
        Log::Exception(E, QStringLiteral("TMainView.Analytics"));
    }
}

QLabel *StatusLabel(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    // Store and connection names are data: never read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(11);
    label->setFont(font);
    return label;
}
} // namespace

TMainView::TMainView(QWidget *AOwner) : TFormBase(AOwner)
{
    SplashText(QCoreApplication::translate("TMainView", "Creating main view..."));
    Log::i(QStringLiteral("\"TMainView\" Create"));
    setObjectName(QStringLiteral("MainView"));
    setWindowTitle(QApplication::applicationDisplayName());
    resize(848, 648);
    FChildViews = new TDictionaryFrames(this);
    CreateActions();
    CreateLayout();
    const QScreen *screen = QGuiApplication::primaryScreen();
    setMinimumSize(screen ? MinimumSizeFor(screen->geometry().width(),
                                           screen->availableGeometry().size())
                          : MinimumSizeFor(0, QSize()));
    QPointer<TMainView> self = this;
    auto &manager = TMessageManager::DefaultManager();
    FSubscriptions.push_back(qel::TMessageSubscription::Make<TMessageRunApp>(
        [this](const void *, const TMessageRunApp &AMessage) {
            switch (AMessage.Value())
            {
            case TAppRunMode::FirstRun:
                ShowSettings(true);
                break;
            case TAppRunMode::Settings:
                ShowSettings(false);
                break;
            default:
                FFrameNavMenu->ExecuteItem(Action(QStringLiteral("aProducts")));
                break;
            }
        },
        manager));
    // Sent on pool threads: only the value travels, the window may be gone on arrival.
    FSubscriptions.push_back(qel::TMessageSubscription::Make<TMessageThrottleChanged>(
        [self](const void *, const TMessageThrottleChanged &AMessage) {
            const int value = AMessage.Value();
            QMetaObject::invokeMethod(qApp, [self, value] {
                if (self)
                    self->SetThrottle(value);
            }, Qt::QueuedConnection);
        },
        manager));
    FSubscriptions.push_back(qel::TMessageSubscription::Make<TMessageBulkChanged>(
        [self](const void *, const TMessageBulkChanged &AMessage) {
            const int value = AMessage.Value();
            QMetaObject::invokeMethod(qApp, [self, value] {
                if (self)
                    self->SetBulk(value);
            }, Qt::QueuedConnection);
        },
        manager));
    FSubscriptions.push_back(qel::TMessageSubscription::Make<TMessageConfigActivate>(
        [this](const void *, const TMessageConfigActivate &AMessage) {
            ConfigActivated(AMessage.Value() ? AMessage.Value()->ConfigName() : QString());
        },
        manager));
    StartCloseRequestServer();
    Log::i(QStringLiteral("\"TMainView\" Create complete"));
}

TMainView::~TMainView()
{
    Log::i(QStringLiteral("\"TMainView\" Destroy"));
    qel::SetAnalyticsMainWindow(nullptr);
    FSubscriptions.clear();
    FActiveView = nullptr;
    FChildViews->ClearAndFree();
    delete FFrameSettings.data();
    delete FViewReleaseNotes.data();
    Log::i(QStringLiteral("\"TMainView\" Destroy complete"));
}

QSize TMainView::MinimumSizeFor(int APrimaryWidth, const QSize &AWorkArea)
{
    QSize size = APrimaryWidth > 1300 ? QSize(1300, 720) : QSize(1024, 720);
    if (AWorkArea.isValid() && !AWorkArea.isEmpty() &&
        (AWorkArea.width() < size.width() || AWorkArea.height() < size.height()))
        size = AWorkArea;
    return size;
}

void TMainView::CreateActions()
{
    for (const TActionRow &row : ActionRows)
    {
        auto *action = new TQelAction(this);
        action->setObjectName(QString::fromLatin1(row.Name));
        action->setText(QString::fromLatin1(row.Text));
        action->SetImageName(QString::fromLatin1(row.Icon));
    }
    const auto openList = [this](const char *AAction, const char *AView) {
        connect(Action(QString::fromLatin1(AAction)), &QAction::triggered, this,
                [this, AView] { ShowChildView(QString::fromLatin1(AView)); });
    };
    openList("aProducts", "TChildProducts");
    openList("aCollections", "TChildCollections");
    openList("aLocations", "TChildLocations");
    openList("aCustomGraphQL", "TChildGraphQL");
    connect(Action(QStringLiteral("aSettings")), &QAction::triggered, this,
            [this] { ShowSettings(false); });
    connect(Action(QStringLiteral("aCheckUpdate")), &QAction::triggered, this,
            [] { TCheckNewVersion::Instance().Run(); });
}

TQelAction *TMainView::Action(const QString &AName) const
{
    return findChild<TQelAction *>(AName, Qt::FindDirectChildrenOnly);
}

void TMainView::CreateLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    root->addLayout(body, 1);

    FMenuLayout = new QWidget(this);
    FMenuLayout->setObjectName(QStringLiteral("lMenu"));
    FMenuLayout->setFixedWidth(TFrameNavMenu::ExpandedWidth);
    auto *menuArea = new QVBoxLayout(FMenuLayout);
    menuArea->setContentsMargins(0, 0, 0, 0);
    auto *mainMenu = new QWidget(FMenuLayout);
    mainMenu->setObjectName(QStringLiteral("FMainMenu"));
    mainMenu->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(mainMenu, QStringLiteral("menu.main.style"));
    menuArea->addWidget(mainMenu);
    auto *menu = new QVBoxLayout(mainMenu);
    menu->setContentsMargins(0, 0, 0, 0);
    menu->setSpacing(0);
    auto *top = new QWidget(mainMenu);
    top->setObjectName(QStringLiteral("lTop"));
    top->setFixedHeight(52);
    auto *topLayout = new QHBoxLayout(top);
    FMenuMaster = new QPushButton(top);
    FMenuMaster->setObjectName(QStringLiteral("btnMenuMaster"));
    qel::SetStyleLookup(FMenuMaster, QStringLiteral("menu.button.master"));
    FMenuMaster->setFixedSize(32, 32);
    topLayout->addWidget(FMenuMaster);
    topLayout->addStretch();
    menu->addWidget(top);
    FFrameNavMenu = new TFrameNavMenu(mainMenu);
    menu->addWidget(FFrameNavMenu, 1);
    FFrameNavMenu->SetMasterButton(FMenuMaster);
    FFrameNavMenu->SetOnDownloadClick([this](QObject *) { ShowReleaseNotes(); });
    FVersion = new QLabel(TVersion::OfApp().ToString(), mainMenu);
    FVersion->setObjectName(QStringLiteral("txtVersion"));
    FVersion->setAlignment(Qt::AlignCenter);
    FVersion->setFixedHeight(24);
    FVersion->setStyleSheet(
        QStringLiteral("background-color: #1D2D39; color: #65767C;"));
    FVersion->setCursor(Qt::PointingHandCursor);
    menu->addWidget(FVersion);
    body->addWidget(FMenuLayout);
    CreateMenuItems();

    FContent = new QWidget(this);
    FContent->setObjectName(QStringLiteral("lContent"));
    auto *content = new QVBoxLayout(FContent);
    content->setContentsMargins(0, 0, 0, 0);
    FClient = new QWidget(FContent);
    FClient->setObjectName(QStringLiteral("Client"));
    auto *client = new QVBoxLayout(FClient);
    client->setContentsMargins(0, 0, 0, 0);
    content->addWidget(FClient);
    body->addWidget(FContent, 1);
    FContent->installEventFilter(this);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBarMain"));
    status->setContentsMargins(12, 0, 0, 0);
    FLabelThrottle = StatusLabel(QStringLiteral("LabelThrottle"),
                                 QStringLiteral("Throttle points: "), status);
    FLabelThrottleCounter = StatusLabel(QStringLiteral("LabelThrottleCounter"), QString(), status);
    qel::SetStyleLookup(FLabelThrottleCounter, QStringLiteral("label.Indicator.flex.style"));
    FLabelConfig = StatusLabel(QStringLiteral("LabelConfig"), QString(), status);
    FLabelNoConnection = StatusLabel(QStringLiteral("LabelNoConnection"),
                                     QStringLiteral("No internet connection"), status);
    qel::SetStyleLookup(FLabelNoConnection, QStringLiteral("LabelErrorstyle"));
    FLabelBulk = StatusLabel(QStringLiteral("LabelBulk"), QString(), status);
    qel::SetStyleLookup(FLabelBulk, QStringLiteral("label.Indicator.flex.style"));
    FLabelBulkT = StatusLabel(QStringLiteral("LabelBulkT"), QStringLiteral("Bulk queue"), status);
    status->addWidget(FLabelThrottle);
    status->addWidget(FLabelThrottleCounter);
    status->addWidget(FLabelConfig);
    status->addWidget(FLabelNoConnection);
    status->addPermanentWidget(FLabelBulk);
    status->addPermanentWidget(FLabelBulkT);
    FLabelNoConnection->hide();
    FLabelBulk->hide();
    FLabelBulkT->hide();
    root->addWidget(status);

    if (const auto settings = AppSettings(); settings && settings->ActiveConfig())
        SetConfigName(settings->ActiveConfig()->ConfigName());
}

void TMainView::CreateMenuItems()
{
    for (const char *name : {"aProducts", "aCollections", "aLocations"})
        FFrameNavMenu->AddItem(Action(QString::fromLatin1(name)));
    FFrameNavMenu->AddItem(Action(QStringLiteral("aSettings")), true);
    FFrameNavMenu->AddFooterItem(Action(QStringLiteral("aCustomGraphQL")));
    FFrameNavMenu->AddFooterItem(Action(QStringLiteral("aHelpMenu")), true);
    FFrameNavMenu->AddFooterItem(Action(QStringLiteral("aCheckUpdate")), true);
}

void TMainView::StartCloseRequestServer()
{
    FCloseServer = new QLocalServer(this);
    FCloseServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = qel::CloseRequestServerName(QCoreApplication::applicationPid());
    // A socket file left by a crashed run of the same process id would block the name.
    QLocalServer::removeServer(name);
    if (!FCloseServer->listen(name))
    {
        Log::w(QStringLiteral("Close request server did not start: ") + FCloseServer->errorString());
        return;
    }
    connect(FCloseServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = FCloseServer->nextPendingConnection())
        {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray request = socket->readAll().trimmed();
                if (request == QByteArray(qel::CCloseRequestMessage))
                    // Out of the socket's handler: the close may ask a question.
                    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            });
        }
    });
}

QString TMainView::CloseRequestServer() const
{
    return FCloseServer && FCloseServer->isListening() ? FCloseServer->fullServerName()
                                                       : QString();
}

void TMainView::showEvent(QShowEvent *AEvent)
{
    TFormBase::showEvent(AEvent);
    if (AEvent->spontaneous() || FShown)
        return;
    FShown = true;
    // One version check per start.
    TCheckNewVersion::Instance().Run();
    Log::i(QStringLiteral("\"TMainView\" FormShow"));
    SplashText(QCoreApplication::translate("TMainView", "Showing main view..."));
    qel::SetAnalyticsMainWindow(windowHandle());
    SendAnalytics([](TGoogleAnalyticTracker &ATracker) {
        ATracker.SendEvent(QStringLiteral("StartApp"), TQelCore::ApplicationTitle());
        if (const int connections = AppSettings()->ItemCount(); connections > 0)
            ATracker.SendCountEvent(QStringLiteral("Connections"), connections);
    });
    Log::i(QStringLiteral("\"TMainView\" FormShow complete"));
}

bool TMainView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Full-area views lie outside the content's layout: they follow its size.
    if (AWatched == FContent && AEvent->type() == QEvent::Resize)
        for (TFrameBase *view : FContent->findChildren<TFrameBase *>(Qt::FindDirectChildrenOnly))
            view->setGeometry(FContent->rect());
    return TFormBase::eventFilter(AWatched, AEvent);
}

bool TMainView::CanClose()
{
    bool pending = false;
    try
    {
        pending = FPendingCheck ? FPendingCheck() : TStoreSwitcher::FromCore().HasPendingMutations();
    }
    catch (const std::exception &E)
    {
        Log::Exception(E, QStringLiteral("TMainView.FormCloseQuery"));
    }
    return !pending || TDialogServiceHelper::ShowConfirm(
                           QStringLiteral("Not all task completed. Close app?"));
}

void TMainView::CloseUnasked()
{
    FCloseUnasked = true;
    close();
}

void TMainView::closeEvent(QCloseEvent *AEvent)
{
    if (!FCloseUnasked && !CanClose())
    {
        AEvent->ignore();
        return;
    }
    Log::i(QStringLiteral("\"TMainView\" FormClose"));
    SendAnalytics([](TGoogleAnalyticTracker &ATracker) {
        ATracker.SendEvent(QStringLiteral("CloseApp"), TQelCore::ApplicationTitle());
    });
    qel::SetAnalyticsMainWindow(nullptr);
    TFormBase::closeEvent(AEvent);
    Log::i(QStringLiteral("\"TMainView\" FormClose complete"));
}

void TMainView::ShowChildView(const QString &AViewName)
{
    if (FActiveView)
    {
        if (FrameTagString(FActiveView) == AViewName)
            return;
        FActiveView->Hide();
    }
    Log::i(QStringLiteral("Showing %1 ...").arg(AViewName));
    TFrameBase *view = FindOrCreateChildView(AViewName);
    if (!view)
        return;
    FActiveView = view;
    view->Show();
    HideOthers(FClient, view);
}

TFrameBase *TMainView::FindOrCreateChildView(const QString &AViewName)
{
    if (TFrameBase *view = FChildViews->Value(AViewName))
        return view;
    TFrameBase *view = TChildView::GetChildViewClass(AViewName).Create(FClient);
    if (!view)
        return nullptr;
    SetFrameTagString(view, AViewName);
    // A full-area view that would return to this one forgets it when it goes.
    connect(view, &QObject::destroyed, this, [this](QObject *AObject) {
        for (QObject *child : FContent->children())
            if (child->property(ReturnToProperty).value<QObject *>() == AObject)
                child->setProperty(ReturnToProperty, QVariant::fromValue<QObject *>(nullptr));
    });
    FClient->layout()->addWidget(view);
    FChildViews->Add(AViewName, view);
    return view;
}

void TMainView::HideOthers(QWidget *ALayout, TFrameBase *AExcept)
{
    for (TFrameBase *frame : ALayout->findChildren<TFrameBase *>(Qt::FindDirectChildrenOnly))
    {
        if (frame == AExcept || frame == FActiveView || !frame->VisibleState())
            continue;
        if (qobject_cast<TViewContent *>(frame))
        {
            // Being pushed aside is not being closed.
            frame->SetOnHide(nullptr);
            frame->Hide();
            frame->SetOnHide([this](QObject *ASender) { OnViewHide(ASender); });
        }
        else
            frame->Hide();
    }
}

TFrameBase *TMainView::CreateContentView(const QString &AClassName)
{
    TFrameBase *view = TFrameBase::GetFrameViewClass(AClassName).Create(FContent);
    if (!view)
        return nullptr;
    view->setGeometry(FContent->rect());
    view->SetOnHide([this](QObject *ASender) { OnViewHide(ASender); });
    return view;
}

void TMainView::ShowSettings(bool AFirstRun)
{
    if (!FFrameSettings)
        FFrameSettings = CreateContentView(QStringLiteral("TViewSettings"));
    if (!FFrameSettings)
        return;
    FFrameSettings->UpdateView({{QStringLiteral("SettingsMode"),
                                 AFirstRun ? QStringLiteral("FirstRun") : QStringLiteral("Normal")}});
    ActivateView(FFrameSettings, false);
}

void TMainView::ShowReleaseNotes()
{
    if (!FViewReleaseNotes)
        FViewReleaseNotes = CreateContentView(QStringLiteral("TViewReleaseNotes"));
    if (FViewReleaseNotes)
        ActivateView(FViewReleaseNotes, false);
}

void TMainView::ActivateView(TFrameBase *AView, bool AShowMainMenu)
{
    if (!AView || AView == FActiveView)
        return;
    FMenuLayout->setVisible(AShowMainMenu);
    AView->setProperty(ReturnToProperty, QVariant::fromValue<QObject *>(FActiveView.data()));
    AView->setProperty("Tag", AShowMainMenu ? 0 : 1);
    // The full-area view lies above the list views.
    AView->setGeometry(FContent->rect());
    AView->raise();
    AView->Show();
    FActiveView = AView;
    HideOthers(FContent, AView);
}

void TMainView::OnViewHide(QObject *ASender)
{
    try
    {
        if (auto *view = qobject_cast<TViewContent *>(ASender))
        {
            auto *returnTo =
                qobject_cast<TViewContent *>(view->property(ReturnToProperty).value<QObject *>());
            FMenuLayout->setVisible(!(returnTo && (returnTo->property("Tag").toInt() & 1)));
            FActiveView = returnTo;
        }
        else
            FMenuLayout->setVisible(true);
        if (!FActiveView)
            FFrameNavMenu->ExecuteItem(Action(QStringLiteral("aProducts")));
        else if (!FActiveView->VisibleState())
            FActiveView->Show();
    }
    catch (const std::exception &E)
    {
        Log::Exception(E, QStringLiteral("TMainView.OnViewHide"));
    }
}

void TMainView::ConfigActivated(const QString &AConfigName)
{
    QString reopen;
    if (qobject_cast<TChildView *>(FActiveView))
        reopen = FrameTagString(FActiveView);
    else if (FActiveView)
        reopen = FrameTagString(FActiveView->property(ReturnToProperty).value<QObject *>());
    FActiveView = nullptr;
    FChildViews->ClearAndFree();
    SetConfigName(AConfigName);
    if (!reopen.isEmpty())
        ShowChildView(reopen);
}

void TMainView::SetConfigName(const QString &AName)
{
    FLabelConfig->setText(AName);
}

void TMainView::SetThrottle(int AValue)
{
    FLabelThrottleCounter->setText(QStringLiteral(" %1 ").arg(AValue));
}

void TMainView::SetBulk(int AValue)
{
    FLabelBulk->setVisible(AValue > 0);
    FLabelBulk->setText(QStringLiteral(" %1 ").arg(AValue));
    FLabelBulkT->setVisible(FLabelBulk->isVisibleTo(this));
}

void RegisterMainViewClass()
{
    qel::TClassRegistry::Instance().Register<TMainView>(QStringLiteral("TMainView"));
    TCore::RegisterMainView([] { return new TMainView(); });
}
