/*
 * Builds the frameless main window, switches the views in its content area and decides whether the
 * program may end. Menu actions lead to list views, which live inside FClient and are kept by
 * name, or to full-area views, which lie over FClient on FContent and remember the view to go back
 * to. FActiveView is the state both kinds share, so each switch must keep it in step with what is
 * shown. Closing, a session end and a close request from another process meet in CanClose, while
 * EndUnattended goes round it. Messages from pool threads are queued to the main thread before
 * they touch a label.
 */
#include "View.Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QShowEvent>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Frame.NavMenu.h"
#include "Qel.App.Core.h"
#include "Qel.CheckNewVersion.h"
#include "Qel.CloseRequest.h"
#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.PathIcons.h"
#include "Qel.Redirector.h"
#include "Qel.Shell.h"
#include "Qel.SysUtils.h"
#include "Shopify.Classes.h"
#include "Shopify.MainViewCtrls.h"
#include "Shopify.Services.h"
#include "Shopify.Settings.h"
#include "Shopify.StoreSwitch.h"
#include "Shopify.ThrottleManager.h"
#include "View.Child.h"

namespace {
// The logo with its text, and its icon alone in the collapsed menu.
constexpr int LogoWidth = 180;
// The icon ends at 4 + 28 = 32 pixels and so fits in 36; the text starts at 40 and needs the full
// width.
constexpr int LogoIconWidth = 36;

// One action of the window. Name becomes the object name by which Action() finds it, so it has to
// be unique in the table.
struct TActionRow
{
    const char *Name;
    const char *Text;
    const char *Icon;
};

// A row makes an action but gives it no effect: CreateActions connects each one by name. The two
// rows titled Help differ: aHelpMenu opens the pop-up, aHelp the help page.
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

// Dynamic property of a full-area view with the view to show again after it. It holds a plain
// QObject pointer that does not clear itself, so FindOrCreateChildView resets it when a list view
// is destroyed.
const char *const ReturnToProperty = "TagObject";

// Does nothing when there is no core, so the window can be built without one.
void SplashText(const QString &AText)
{
    if (const std::shared_ptr<ICore> core = AppCore())
        core->SplashMessage(AText);
}

// Analytics never stops the window: a tracker that cannot be made is logged.
void SendAnalytics(const std::function<void(TGoogleAnalyticTracker &)> &ASend)
{
    try {
        if (const auto tracker = AnalyticsTracker())
            ASend(*tracker);
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TMainView.Analytics"));
    }
}

// Makes a small label of the status bar. The size is set in pixels, so it does not follow the
// point size of the application font.
QLabel *StatusLabel(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    // Store and connection names are data: never read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}
} // namespace

// The order matters: the layout looks its menu actions up by name, so the actions come first, and
// the throttle label and the menu must exist before SetThrottle and the message handlers use them.
TMainView::TMainView(QWidget *AOwner) : TFormBase(AOwner)
{
    SplashText(QCoreApplication::translate("TMainView", "Creating main view..."));
    Log::i(QStringLiteral("\"TMainView\" Create"));
    setObjectName(QStringLiteral("MainView"));
    setWindowTitle(QApplication::applicationDisplayName());
    // The window draws its own title area and system buttons.
    setWindowFlag(Qt::FramelessWindowHint);
    resize(848, 648);
    FChildViews = new TDictionaryFrames(this);
    CreateActions();
    CreateLayout();
    // The points the manager holds now: before any reply, no change is announced.
    std::shared_ptr<IThrottleManager> throttle;
    if (PlatformServiceSupports<IThrottleManager>(throttle))
        SetThrottle(throttle->AvailPoints());
    // Without a screen the width 0 and an invalid work area select the smaller default minimum.
    const QScreen *screen = QGuiApplication::primaryScreen();
    setMinimumSize(
        screen ? MinimumSizeFor(screen->geometry().width(), screen->availableGeometry().size())
               : MinimumSizeFor(0, QSize()));
    QPointer<TMainView> self = this;
    auto &manager = TMessageManager::DefaultManager();
    // Chooses the first view once the program is ready to run: the settings, in first-run or
    // normal mode, or otherwise the products through their menu item.
    FSubscriptions.push_back(qel::TMessageSubscription::Make<TMessageRunApp>(
        [this](const void *, const TMessageRunApp &AMessage) {
            switch (AMessage.Value()) {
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
            TMainThread::Queue([self, value] {
                if (self)
                    self->SetThrottle(value);
            });
        },
        manager));
    // The bulk count crosses to the main thread in the same way as the throttle points: the value
    // is copied out of the message before the queued call.
    FSubscriptions.push_back(qel::TMessageSubscription::Make<TMessageBulkChanged>(
        [self](const void *, const TMessageBulkChanged &AMessage) {
            const int value = AMessage.Value();
            TMainThread::Queue([self, value] {
                if (self)
                    self->SetBulk(value);
            });
        },
        manager));
    // Not queued, unlike the two above: the list views are destroyed before the sender goes on.
    // The message therefore has to be sent on the main thread. A message without a configuration
    // gives an empty name.
    FSubscriptions.push_back(qel::TMessageSubscription::Make<TMessageConfigActivate>(
        [this](const void *, const TMessageConfigActivate &AMessage) {
            ConfigActivated(AMessage.Value() ? AMessage.Value()->ConfigName() : QString());
        },
        manager));
    // Must exist before the session handler and the close request server below, as both send their
    // messages through it.
    FWndProc = std::make_unique<TMainFormWndProc>(this);
    // The session's end asks the window first; a refusal cancels the end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &AManager) {
        // A session end that allows no question still saves what is pending.
        if (!AManager.allowsInteraction()) {
            // Returning without a cancel lets the session end go on, even if an edit had to be
            // dropped.
            SaveOrDropPendingChanges();
            return;
        }
        // The result is 0 when CanClose refused, and 1 when the session may end.
        if (TQelWndProc::Perform(this, TMainFormWndProc::WM_QUERYENDSESSION) == 0)
            AManager.cancel();
    });
    StartCloseRequestServer();
    Log::i(QStringLiteral("\"TMainView\" Create complete"));
}

// Takes things down while the window is still whole. Message handlers go before the views they
// would touch, and the list views go while FContent exists, because their destroyed handler walks
// its children.
TMainView::~TMainView()
{
    Log::i(QStringLiteral("\"TMainView\" Destroy"));
    qel::SetAnalyticsMainWindow(nullptr);
    FWndProc.reset();
    FSubscriptions.clear();
    FActiveView = nullptr;
    FChildViews->ClearAndFree();
    // Both are guarded pointers, null when the view was never opened or is already gone, and
    // deleting null does nothing.
    delete FFrameSettings.data();
    delete FViewReleaseNotes.data();
    Log::i(QStringLiteral("\"TMainView\" Destroy complete"));
}

// The minimum is 1300 x 720 on a primary screen wider than 1300 pixels, else 1024 x 720. When the
// work area is smaller in either direction, it replaces both sides: a 1280 x 680 area on a 1280
// wide screen gives 1280 x 680, not 1024 x 680. An invalid or empty area is ignored.
QSize TMainView::MinimumSizeFor(int APrimaryWidth, const QSize &AWorkArea)
{
    QSize size = APrimaryWidth > 1300 ? QSize(1300, 720) : QSize(1024, 720);
    if (AWorkArea.isValid() && !AWorkArea.isEmpty() &&
        (AWorkArea.width() < size.width() || AWorkArea.height() < size.height()))
        size = AWorkArea;
    return size;
}

// Makes an action for each table row and then connects them. An action is a direct child of the
// window, which is where Action() searches.
void TMainView::CreateActions()
{
    for (const TActionRow &row : ActionRows) {
        auto *action = new TQelAction(this);
        action->setObjectName(QString::fromLatin1(row.Name));
        action->setText(QString::fromLatin1(row.Text));
        action->SetImageName(QString::fromLatin1(row.Icon));
    }
    // The inner handler keeps just the pointer to the view name, so openList must be given string
    // literals, which live as long as the program.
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
    // The same check that showEvent starts by itself, here on request.
    connect(Action(QStringLiteral("aCheckUpdate")), &QAction::triggered, this,
            [] { TCheckNewVersion::Instance().Run(); });
    connect(Action(QStringLiteral("aHelpMenu")), &QAction::triggered, this,
            [this] { ToggleHelpMenu(); });
    connect(Action(QStringLiteral("aHelp")), &QAction::triggered, this,
            [] { OpenURL(TURLManager::BuildURL(QStringLiteral("get_help"))); });
    connect(Action(QStringLiteral("aFAQ")), &QAction::triggered, this,
            [] { OpenURL(TURLManager::BuildURL(QStringLiteral("get_faq"))); });
    connect(Action(QStringLiteral("aAbout")), &QAction::triggered, this, [] {
        std::shared_ptr<ISplash> splash;
        if (PlatformServiceSupports<ISplash>(splash))
            splash->ShowAbout();
    });
}

// Returns null for a name that is not in ActionRows. Callers in this window use the result without
// a test, so a renamed row must be renamed at its uses too.
TQelAction *TMainView::Action(const QString &AName) const
{
    return findChild<TQelAction *>(AName, Qt::FindDirectChildrenOnly);
}

// Places the menu to the left of a column of title area and content, with the status bar below
// both. Needs the actions to exist, and makes the labels that SetConfigName, SetThrottle and
// SetBulk write to.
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
    // The master button and the logo's icon fit the collapsed menu too.
    topLayout->setContentsMargins(10, 0, 0, 0);
    // Collapsed, the row needs 10 + 32 + 4 + 36 = 82 pixels; with the logo's text it needs 10 + 32
    // + 4 + 180 = 226.
    topLayout->setSpacing(4);
    FMenuMaster = new QPushButton(top);
    FMenuMaster->setObjectName(QStringLiteral("btnMenuMaster"));
    qel::SetStyleLookup(FMenuMaster, QStringLiteral("menu.button.master"));
    FMenuMaster->setFixedSize(32, 32);
    // Both glyphs take the same place, centred in the 32-pixel button: 5 + 22 + 5. They let the
    // mouse through, so that a click anywhere reaches the button.
    for (const auto &[glyph, icon] : {std::pair{"glyph_expand", "PATH_MENU_EXPAND"},
                                      std::pair{"glyph_collapse", "PATH_MENU_COLLAPSE"}}) {
        auto *path = new qel::TPath(FMenuMaster, QString::fromLatin1(glyph));
        path->SetData(TPathIcons::Instance().GetPathData(QString::fromLatin1(icon)));
        path->SetFill(QColor(0xc9, 0xd2, 0xdc));
        path->setGeometry(5, 5, 22, 22);
        path->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    topLayout->addWidget(FMenuMaster);
    CreateLogo(top, topLayout);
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
    FVersion->setCursor(Qt::PointingHandCursor);
    // A label has no click signal, so eventFilter watches for the mouse release and opens the
    // About box.
    FVersion->installEventFilter(this);
    // Lets eventFilter see the menu's width change, by which it shows or hides the logo's text.
    mainMenu->installEventFilter(this);
    menu->addWidget(FVersion);
    body->addWidget(FMenuLayout);
    CreateMenuItems();

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(CreateTitleHeader());
    // FContent is the whole area under the title. A full-area view becomes its direct child,
    // outside this layout.
    FContent = new QWidget(this);
    FContent->setObjectName(QStringLiteral("lContent"));
    auto *content = new QVBoxLayout(FContent);
    content->setContentsMargins(0, 0, 0, 0);
    // Holds the list views. It is a plain widget and no frame, so the loops over the frames
    // directly in FContent pass it by, and the list views in it stay as they are under a full-area
    // view.
    FClient = new QWidget(FContent);
    FClient->setObjectName(QStringLiteral("Client"));
    auto *client = new QVBoxLayout(FClient);
    client->setContentsMargins(0, 0, 0, 0);
    content->addWidget(FClient);
    column->addWidget(FContent, 1);
    body->addLayout(column, 1);
    FContent->installEventFilter(this);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBarMain"));
    status->setSizeGripEnabled(true);
    // The status bar has made the grip itself in the call above; the name is what ApplyStyleParts
    // finds it by.
    if (auto *grip = status->findChild<QSizeGrip *>())
        grip->setObjectName(QStringLiteral("SizeGrip"));
    status->setContentsMargins(12, 0, 0, 0);
    FLabelThrottle =
        StatusLabel(QStringLiteral("LabelThrottle"), QStringLiteral("Throttle points: "), status);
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
    // Permanent widgets stand at the right end of the bar and are not covered by temporary
    // messages.
    status->addPermanentWidget(FLabelBulk);
    status->addPermanentWidget(FLabelBulkT);
    FLabelNoConnection->hide();
    // Hidden along with its caption until SetBulk gets a count above 0.
    FLabelBulk->hide();
    FLabelBulkT->hide();
    root->addWidget(status);

    // A configuration that was active before the window existed sends no message to it, so its
    // name is fetched here; later ones arrive through ConfigActivated.
    if (const auto settings = AppSettings(); settings && settings->ActiveConfig())
        SetConfigName(settings->ActiveConfig()->ConfigName());
}

// Draws the title area in place of the system's. The buttons get no click handler here:
// ApplyStyleParts finds them by these names and hands them to the window controls service, so the
// names must agree in both places.
QWidget *TMainView::CreateTitleHeader()
{
    // Minimise, maximise, restore and close, drawn as 10 x 10 paths.
    struct TSystemButton
    {
        const char *Name;
        const char *Hint;
        const char *Path;
    };
    static const TSystemButton buttons[] = {
        {"btnMinimize", "Minimize", "M0,5 L10,5 L10,6 L0,6 Z"},
        {"btnMaximize", "Maximize", "M0,0 L10,0 L10,10 L0,10 Z M1,1 L1,9 L9,9 L9,1 Z"},
        {"btnRestore", "Restore",
         "M2,0 L10,0 L10,8 L8,8 L8,7 L9,7 L9,1 L3,1 L3,2 L2,2 Z M0,2 L8,2 L8,10 L0,10 Z "
         "M1,3 L1,9 L7,9 L7,3 Z"},
        {"btnClose", "Close",
         "M0.7,0 L5,4.3 L9.3,0 L10,0.7 L5.7,5 L10,9.3 L9.3,10 L5,5.7 L0.7,10 L0,9.3 L4.3,5 "
         "L0,0.7 Z"},
    };
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("lTitleHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(TitleHeaderHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch takes the free width and pushes the buttons to the right edge.
    row->addStretch(1);
    for (const TSystemButton &spec : buttons) {
        auto *button = new QPushButton(header);
        button->setObjectName(QString::fromLatin1(spec.Name));
        button->setToolTip(QString::fromLatin1(spec.Hint));
        button->setFixedSize(46, TitleHeaderHeight);
        button->setFocusPolicy(Qt::NoFocus);
        auto *path = new qel::TPath(button, QStringLiteral("ImgPath"));
        path->SetData(QString::fromLatin1(spec.Path));
        path->SetFill(QColor(0x23, 0x38, 0x4a));
        // Centres the 10-pixel drawing: 18 + 10 + 18 makes the button's width of 46, and the
        // height is divided likewise.
        path->setGeometry(18, (TitleHeaderHeight - 10) / 2, 10, 10);
        path->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(button);
    }
    return header;
}

// Hands the title area, the system buttons and the size grip to the service that works them. Needs
// the layout, and runs from the first showing.
void TMainView::ApplyStyleParts()
{
    if (FIsApplyStyleLookup)
        return;
    // Set before the service is looked up, so a missing service is not asked for again.
    FIsApplyStyleLookup = true;
    std::shared_ptr<IMainViewCtrls> controls;
    if (!PlatformServiceSupports<IMainViewCtrls>(controls) || !controls)
        return;
    // A part that is missing is skipped.
    auto button = [this](const char *AName) {
        return findChild<QPushButton *>(QString::fromLatin1(AName));
    };
    if (auto *title = findChild<QWidget *>(QStringLiteral("lTitleHeader")))
        controls->AssignTitleArea(title);
    if (QPushButton *close = button("btnClose"))
        controls->AssignSystemClose(close);
    if (QPushButton *maximize = button("btnMaximize"))
        controls->AssignSystemMax(maximize);
    if (QPushButton *restore = button("btnRestore"))
        controls->AssignSystemRes(restore);
    if (QPushButton *minimize = button("btnMinimize"))
        controls->AssignSystemMin(minimize);
    if (auto *grip = findChild<QSizeGrip *>(QStringLiteral("SizeGrip")))
        controls->AssignSizeGrip(grip);
}

// Builds the clickable logo. The text starts at 40 and is 140 wide, which fills LogoWidth exactly,
// so the three numbers have to change together.
void TMainView::CreateLogo(QWidget *AParent, QBoxLayout *ALayout)
{
    auto *logo = new QWidget(AParent);
    logo->setObjectName(QStringLiteral("lLogo"));
    logo->setFixedSize(LogoWidth, 48);
    logo->setCursor(Qt::PointingHandCursor);
    auto *icon = new qel::TPath(logo, QStringLiteral("ControlAppIcon"));
    icon->SetData(TPathIcons::Instance().GetPathData(QStringLiteral("PATH_PRODUCTS")));
    icon->SetFill(QColor(0x1e, 0x8e, 0x5a));
    icon->setGeometry(4, 10, 28, 28);
    // The icon and the text let the mouse through: the release then arrives at the logo widget,
    // the one eventFilter watches.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLogoText = new QLabel(QGuiApplication::applicationDisplayName(), logo);
    FLogoText->setObjectName(QStringLiteral("lLogoText"));
    FLogoText->setGeometry(40, 0, 140, 48);
    FLogoText->setAttribute(Qt::WA_TransparentForMouseEvents);
    logo->installEventFilter(this);
    ALayout->addWidget(logo);
}

// Help, FAQ and About have no item here, as ToggleHelpMenu offers them in its pop-up.
void TMainView::CreateMenuItems()
{
    for (const char *name : {"aProducts", "aCollections", "aLocations"})
        FFrameNavMenu->AddItem(Action(QString::fromLatin1(name)));
    FFrameNavMenu->AddItem(Action(QStringLiteral("aSettings")), true);
    FFrameNavMenu->AddFooterItem(Action(QStringLiteral("aCustomGraphQL")));
    FFrameNavMenu->AddFooterItem(Action(QStringLiteral("aHelpMenu")), true);
    FFrameNavMenu->AddFooterItem(Action(QStringLiteral("aCheckUpdate")), true);
}

// Lets another process ask this one to close. The server's name is derived from the process id, so
// a sender that knows the id can reach this very instance. If listening fails, the window works on
// without the server and CloseRequestServer returns an empty name.
void TMainView::StartCloseRequestServer()
{
    FCloseServer = new QLocalServer(this);
    // Limits the socket to the user running the program; the option takes effect only when set
    // before listen.
    FCloseServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = qel::CloseRequestServerName(QCoreApplication::applicationPid());
    // A socket file left by a crashed run of the same process id would block the name.
    QLocalServer::removeServer(name);
    if (!FCloseServer->listen(name)) {
        Log::w(QStringLiteral("Close request server did not start: ") +
               FCloseServer->errorString());
        return;
    }
    connect(FCloseServer, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket *socket = FCloseServer->nextPendingConnection()) {
            // The socket belongs to the server and would otherwise stay until the server goes.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Trimming lets a request end with a line break; any other text is ignored.
                const QByteArray request = socket->readAll().trimmed();
                if (request == QByteArray(qel::KCloseRequestMessage))
                    // Out of the socket's handler: the close may ask a question.
                    QMetaObject::invokeMethod(
                        this,
                        [this] { TQelWndProc::Perform(this, TMainFormWndProc::WM_CLOSE_REQUEST); },
                        Qt::QueuedConnection);
            });
        }
    });
}

// Opens the pop-up, or closes it when it is open. It is built at the first call and then kept, so
// its items are made and connected once.
void TMainView::ToggleHelpMenu()
{
    if (!FHelpPopup) {
        FHelpPopup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
        FHelpPopup->setObjectName(QStringLiteral("Popup1"));
        FHelpPopup->setAttribute(Qt::WA_StyledBackground);
        qel::SetStyleLookup(FHelpPopup, QStringLiteral("menu.main.style"));
        auto *layout = new QVBoxLayout(FHelpPopup);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const char *name : {"aHelp", "aFAQ", "aAbout"}) {
            // Uses the window's own actions, so the pop-up runs the handlers connected in
            // CreateActions.
            QAction *action = Action(QString::fromLatin1(name));
            auto *item = new TNavMenuItem(action, FHelpPopup);
            item->setObjectName(QStringLiteral("mi_") + QString::fromLatin1(name));
            qel::SetStyleLookup(item, QStringLiteral("menu.item.style"));
            item->setFixedHeight(HelpItemHeight);
            item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The item does not run its action itself: the pop-up goes first, so that the
            // window the action opens is not closed with it.
            connect(item, &QToolButton::clicked, this, [this, action] {
                FHelpPopup->hide();
                FHelpPopup->lower();
                action->trigger();
            });
            layout->addWidget(item);
        }
        // The factor 3 is the number of names in the loop above and has to follow it.
        FHelpPopup->setFixedSize(TFrameNavMenu::ExpandedWidth - 40, HelpItemHeight * 3);
    }
    if (FHelpPopup->isVisible()) {
        FHelpPopup->hide();
        return;
    }
    // Beside the menu's Help item, rising from its bottom.
    QWidget *target = FFrameNavMenu->ItemOf(Action(QStringLiteral("aHelpMenu")));
    // The vertical offset is negative when the pop-up is the taller one: for an item 40 high and a
    // pop-up 120 high it is -80, so the pop-up starts 80 pixels above the item and both end at the
    // same bottom edge. Without an item it opens at the window's corner.
    const QPoint at =
        target
            ? target->mapToGlobal(QPoint(target->width(), target->height() - FHelpPopup->height()))
            : mapToGlobal(QPoint(0, 0));
    FHelpPopup->move(at);
    FHelpPopup->show();
    // Up and Down move between the items, Enter runs the one in focus.
    if (auto *first = FHelpPopup->findChild<TNavMenuItem *>())
        first->setFocus(Qt::PopupFocusReason);
}

// The full name to connect to, or an empty string while the server is not listening.
QString TMainView::CloseRequestServer() const
{
    return FCloseServer && FCloseServer->isListening() ? FCloseServer->fullServerName() : QString();
}

// Does the work of the first showing. Spontaneous events come from the window system, for instance
// on restoring a minimised window, and FShown keeps later showings by the program out as well.
void TMainView::showEvent(QShowEvent *AEvent)
{
    TFormBase::showEvent(AEvent);
    if (AEvent->spontaneous() || FShown)
        return;
    FShown = true;
    ApplyStyleParts();
    // One version check per start.
    TCheckNewVersion::Instance().Run();
    Log::i(QStringLiteral("\"TMainView\" FormShow"));
    SplashText(QCoreApplication::translate("TMainView", "Showing main view..."));
    // Done here and not in the constructor, since the native window handle need not exist before
    // the window is shown.
    qel::SetAnalyticsMainWindow(windowHandle());
    SendAnalytics([](TGoogleAnalyticTracker &ATracker) {
        ATracker.SendEvent(QStringLiteral("StartApp"), QGuiApplication::applicationDisplayName());
        if (const int connections = AppSettings()->ItemCount(); connections > 0)
            ATracker.SendCountEvent(QStringLiteral("Connections"), connections);
    });
    Log::i(QStringLiteral("\"TMainView\" FormShow complete"));
}

// Serves the watched widgets, told apart by object name or pointer. No event is consumed here:
// each one still goes to the base class.
bool TMainView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const QString watched = AWatched->objectName();
    if (AEvent->type() == QEvent::MouseButtonRelease &&
        (watched == QLatin1String("lLogo") || watched == QLatin1String("txtVersion")))
        Action(QStringLiteral("aAbout"))->trigger();
    // The logo's text only while the menu is wide enough to hold it; the icon alone is narrow.
    if (AEvent->type() == QEvent::Resize && watched == QLatin1String("FMainMenu") && FLogoText) {
        // The width of 100 lies between the 82 pixels of the collapsed row and the 226 of the full
        // one. The logo's widget is narrowed too, as hiding the text alone would leave its 180
        // pixels taken.
        const bool wide = static_cast<QWidget *>(AWatched)->width() > 100;
        FLogoText->setVisible(wide);
        FLogoText->parentWidget()->setFixedWidth(wide ? LogoWidth : LogoIconWidth);
    }
    // Full-area views lie outside the content's layout: they follow its size.
    if (AWatched == FContent && AEvent->type() == QEvent::Resize)
        for (TFrameBase *view : FContent->findChildren<TFrameBase *>(Qt::FindDirectChildrenOnly))
            view->setGeometry(FContent->rect());
    return TFormBase::eventFilter(AWatched, AEvent);
}

// Saves in each list view opened so far, including those now hidden.
bool TMainView::SavePendingChanges()
{
    bool saved = true;
    for (const QString &name : FChildViews->Keys())
        if (auto *view = qobject_cast<TChildView *>(FChildViews->Value(name)))
            saved = view->SavePendingChanges() && saved;
    return saved;
}

// Gives no result, because an edit that cannot be saved is dropped by its view and does not hold
// the end.
void TMainView::SaveOrDropPendingChanges()
{
    for (const QString &name : FChildViews->Keys())
        if (auto *view = qobject_cast<TChildView *>(FChildViews->Value(name)))
            view->SaveOrDropPendingChanges();
}

// Ends the program without questions. The flag is set first: closeEvent then skips CanClose, a
// WaitForQueue that is running stops at its next poll, and a second call returns at once.
void TMainView::EndUnattended()
{
    if (FUnattendedEnd)
        return;
    FUnattendedEnd = true;
    Log::i(QStringLiteral("\"TMainView\" ends without asking"));
    SaveOrDropPendingChanges();
    close();
}

// Counts the changes not yet confirmed, through FPendingCheck when one is set and otherwise
// through the store switcher. A count that throws is logged and taken as 0, so an error here does
// not keep the window from closing.
int TMainView::PendingChanges()
{
    try {
        return FPendingCheck ? FPendingCheck() : TStoreSwitcher::FromCore().PendingMutations();
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TMainView.FormCloseQuery"));
        return 0;
    }
}

// Waits up to AMs milliseconds for the pending changes to reach 0 and returns the last count. With
// nothing pending it returns at once and shows no progress.
int TMainView::WaitForQueue(int AMs)
{
    int pending = PendingChanges();
    if (pending == 0)
        return 0;
    // Stays null when the active view is no list view; the wait then runs without a progress
    // display.
    ISplash *progress = nullptr;
    if (auto *view = qobject_cast<TChildView *>(FActiveView))
        progress = view->Progress();
    if (progress)
        progress->ShowSplash();
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    // Every 20 ms the calls queued for the main thread are run and the count is read again. The
    // wait ends at 0, at an unattended end or when the time is up.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        TMainThread::ProcessQueued(0);
        pending = PendingChanges();
        if (pending == 0 || FUnattendedEnd || waited.elapsed() >= AMs)
            loop.quit();
    });
    poll.start(20);
    // User input is held back, so that no click or key can start an edit or a second close during
    // the wait. Timers and sockets go on working.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (progress)
        progress->HideSplash();
    return pending;
}

// Answers whether the program may end, and may save, wait and ask on the way. Saving comes first,
// as an edit still in a grid is not part of the pending count. A refused save means no, without a
// question.
bool TMainView::CanClose()
{
    if (!SavePendingChanges())
        return false;
    // The saved edits are queued now, and usually confirmed a moment later: the question
    // covers only what is still on its way after a short wait.
    const int pending = WaitForQueue(KCloseWaitMs);
    // The unattended end can begin during the wait, and then nobody is there to answer the
    // question.
    if (pending == 0 || FUnattendedEnd)
        return true;
    const QString still =
        pending == 1 ? QCoreApplication::translate("TMainView", "1 change is still being sent.")
                     : QCoreApplication::translate("TMainView", "%1 changes are still being sent.")
                           .arg(pending);
    return TDialogServiceHelper::ShowConfirm(
        QCoreApplication::translate("TMainView", "Not all task completed. Close app?") +
        QLatin1Char('\n') + still);
}

// Keeps a plain pointer to the window, which owns this object and resets it at the start of its
// destruction.
TMainFormWndProc::TMainFormWndProc(TMainView *AForm) : TQelWndProc(AForm), FForm(AForm)
{
}

// Turns the two window messages into calls of the form. The session query only asks and leaves the
// window open, while the close request closes it, and closeEvent then asks CanClose.
void TMainFormWndProc::WndProc(TWndMessage &AMessage)
{
    switch (AMessage.Msg) {
    case WM_QUERYENDSESSION:
        AMessage.Result = FForm->CanClose() ? 1 : 0;
        break;
    case WM_CLOSE_REQUEST:
        FForm->close();
        break;
    default:
        TQelWndProc::WndProc(AMessage);
        break;
    }
}

// Runs for each way of closing the window. A refusal ignores the event and leaves the window as it
// was; after an unattended end nothing is asked, since EndUnattended has already saved or dropped
// the edits.
void TMainView::closeEvent(QCloseEvent *AEvent)
{
    if (!FUnattendedEnd && !CanClose()) {
        AEvent->ignore();
        return;
    }
    Log::i(QStringLiteral("\"TMainView\" FormClose"));
    SendAnalytics([](TGoogleAnalyticTracker &ATracker) {
        ATracker.SendEvent(QStringLiteral("CloseApp"), QGuiApplication::applicationDisplayName());
    });
    qel::SetAnalyticsMainWindow(nullptr);
    TFormBase::closeEvent(AEvent);
    Log::i(QStringLiteral("\"TMainView\" FormClose complete"));
}

// Switches to the list view of class AViewName, making it at its first use. Asking for the active
// one again changes nothing.
void TMainView::ShowChildView(const QString &AViewName)
{
    if (FActiveView) {
        if (FrameTagString(FActiveView) == AViewName)
            return;
        FActiveView->Hide();
    }
    SplashText(QCoreApplication::translate("TMainView", "Showing %1 ...").arg(AViewName));
    TFrameBase *view = FindOrCreateChildView(AViewName);
    if (!view)
        return;
    FActiveView = view;
    view->Show();
    // Catches a list view that is still shown without being the active one, as can happen after a
    // full-area view was active.
    HideOthers(FClient, view);
}

// Keeps one view per name, so a list comes back as it was left until ConfigActivated frees them.
// Returns null, and keeps nothing, when no frame can be made for the name.
TFrameBase *TMainView::FindOrCreateChildView(const QString &AViewName)
{
    if (TFrameBase *view = FChildViews->Value(AViewName))
        return view;
    TFrameBase *view = TChildView::GetChildViewClass(AViewName).Create(FClient);
    if (!view)
        return nullptr;
    // The tag is what ShowChildView compares with and what ConfigActivated reads to open the same
    // list again.
    SetFrameTagString(view, AViewName);
    // A full-area view that would return to this one forgets it when it goes.
    connect(view, &QObject::destroyed, this, [this](QObject *AObject) {
        // Only addresses are compared: when this signal comes, the object's own class has already
        // been destroyed, so it must not be cast or called.
        for (QObject *child : FContent->children())
            if (child->property(ReturnToProperty).value<QObject *>() == AObject)
                child->setProperty(ReturnToProperty, QVariant::fromValue<QObject *>(nullptr));
    });
    FClient->layout()->addWidget(view);
    FChildViews->Add(AViewName, view);
    return view;
}

// Hides the shown frames directly in ALayout, except AExcept and the active view; frames deeper
// down are not reached.
void TMainView::HideOthers(QWidget *ALayout, TFrameBase *AExcept)
{
    for (TFrameBase *frame : ALayout->findChildren<TFrameBase *>(Qt::FindDirectChildrenOnly)) {
        if (frame == AExcept || frame == FActiveView || !frame->VisibleState())
            continue;
        if (qobject_cast<TViewContent *>(frame)) {
            // Being pushed aside is not being closed.
            frame->SetOnHide(nullptr);
            frame->Hide();
            frame->SetOnHide([this](QObject *ASender) { OnViewHide(ASender); });
        } else
            frame->Hide();
    }
}

// Makes a full-area view as a direct child of FContent. It is in no layout, so its size is set
// here and then kept by eventFilter. Its hiding leads to OnViewHide, which brings back the view
// before it.
TFrameBase *TMainView::CreateContentView(const QString &AClassName)
{
    TFrameBase *view = TFrameBase::GetFrameViewClass(AClassName).Create(FContent);
    if (!view)
        return nullptr;
    view->setGeometry(FContent->rect());
    view->SetOnHide([this](QObject *ASender) { OnViewHide(ASender); });
    return view;
}

// Opens the settings, made at first use and again if the old frame is gone. The mode is passed
// before the view is shown, and also when the settings are already active, where ActivateView
// returns early.
void TMainView::ShowSettings(bool AFirstRun)
{
    if (!FFrameSettings)
        FFrameSettings = CreateContentView(QStringLiteral("TViewSettings"));
    if (!FFrameSettings)
        return;
    FFrameSettings->UpdateView(
        {{QStringLiteral("SettingsMode"),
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

// Puts a full-area view on top and records where to return. A view that is already active is left
// alone, as it would otherwise be recorded as its own return target.
void TMainView::ActivateView(TFrameBase *AView, bool AShowMainMenu)
{
    if (!AView || AView == FActiveView)
        return;
    FMenuLayout->setVisible(AShowMainMenu);
    // Has to be read before FActiveView changes below; it is null when nothing was active.
    AView->setProperty(ReturnToProperty, QVariant::fromValue<QObject *>(FActiveView.data()));
    // Tag 1 marks a view that wants the menu hidden; OnViewHide reads it when it comes back to
    // this view.
    AView->setProperty("Tag", AShowMainMenu ? 0 : 1);
    // The full-area view lies above the list views.
    AView->setGeometry(FContent->rect());
    AView->raise();
    AView->Show();
    // Set before HideOthers, which then hides the remaining full-area views without running
    // OnViewHide.
    FActiveView = AView;
    HideOthers(FContent, AView);
}

// Goes back to the view beneath a closed full-area view. Example: release notes opened over the
// settings, which lie over the products. Closing the notes finds the settings with Tag 1, so the
// menu stays hidden and the settings are shown again; closing those finds the products, without
// the tag, and the menu returns.
void TMainView::OnViewHide(QObject *ASender)
{
    try {
        if (auto *view = qobject_cast<TViewContent *>(ASender)) {
            auto *returnTo =
                qobject_cast<TViewContent *>(view->property(ReturnToProperty).value<QObject *>());
            FMenuLayout->setVisible(!(returnTo && (returnTo->property("Tag").toInt() & 1)));
            FActiveView = returnTo;
        } else
            FMenuLayout->setVisible(true);
        // With nothing to return to, as after a first run in the settings, the products are
        // opened.
        if (!FActiveView)
            FFrameNavMenu->ExecuteItem(Action(QStringLiteral("aProducts")));
        else if (!FActiveView->VisibleState())
            FActiveView->Show();
        else // still shown under the closed view: its showing sends no screen view then
            SendAnalytics([name = FActiveView->ClassName()](TGoogleAnalyticTracker &ATracker) {
                ATracker.SendScreen(name);
            });
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TMainView.OnViewHide"));
    }
}

// Drops the list views of the former configuration and opens the last one afresh. Full-area views
// are kept.
void TMainView::ConfigActivated(const QString &AConfigName)
{
    QString reopen;
    // The name must be read before the views are freed: afterwards the active view, or the return
    // target of a full-area view, no longer exists.
    if (qobject_cast<TChildView *>(FActiveView))
        reopen = FrameTagString(FActiveView);
    else if (FActiveView)
        reopen = FrameTagString(FActiveView->property(ReturnToProperty).value<QObject *>());
    // Cleared so that ShowChildView neither hides a freed view nor takes the same name for already
    // shown.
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

// The spaces round the number are part of the text and give the indicator room at both sides.
void TMainView::SetThrottle(int AValue)
{
    FLabelThrottleCounter->setText(QStringLiteral(" %1 ").arg(AValue));
}

// Shows the count with its caption while it is above 0: 3 gives " 3 " beside the caption, and 0
// hides both.
void TMainView::SetBulk(int AValue)
{
    FLabelBulk->setVisible(AValue > 0);
    FLabelBulk->setText(QStringLiteral(" %1 ").arg(AValue));
    // Asks whether the label would show if the window did. Plain isVisible is false while the
    // window itself is hidden, and the caption would then stay hidden after the window appears.
    FLabelBulkT->setVisible(FLabelBulk->isVisibleTo(this));
}

// For callers that have no pointer to the window: finds it among the top-level widgets. Without a
// main window there is nothing to save, which counts as success.
bool SaveMainViewPendingChanges()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *mainView = qobject_cast<TMainView *>(widget))
            return mainView->SavePendingChanges();
    return true;
}
