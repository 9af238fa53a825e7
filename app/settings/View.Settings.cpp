/*
 * Lets the user edit the store connections: a combo box picks the connection, a menu picks the
 * page, and the pages show the values of the active one. The view model holds the settings;
 * PagesToControls fills the pages from its active config and ControlsToPages collects their edits
 * back into it. Code that changes the combo box first switches off its handler through
 * FConfigNameChange, because the handler would otherwise collect and activate in the middle of the
 * change. The settings mode chooses between the full layout and a small centred first-run form.
 * Saving runs through aApplyExecute, which hides the view on success.
 */
#include "View.Settings.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Frame.Base.Settings.h"
#include "Qel.Environment.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.Objects.h"
#include "Qel.Model.h"
#include "Qel.Notification.h"
#include "Qel.PathIcons.h"
#include "Shopify.Dialogs.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.Settings.h"
#include "Shopify.ViewModel.Settings.h"

namespace {
constexpr int NormalWidth = 900;
constexpr int NormalHeight = 600;
constexpr int FirstRunWidth = 600;
constexpr int FirstRunHeight = 400;
constexpr int ClientPadding = 16;
constexpr int SettingsRowHeight = 32;
constexpr int SettingsRowGap = 16;

QString TrViewSettings(const char *AText)
{
    return QCoreApplication::translate("TViewSettings", AText);
}

// Without a product name the view can still be built; the logo's label just stays blank.
QString ProductName()
{
    try {
        return AppEnvironment().ProductName();
    } catch (const EQelException &) {
        return QString();
    }
}

// Makes a child widget with a layout and hands the layout back through ALayout, which must not be
// null. Margins and spacing are zeroed because the style's defaults would add to the gaps that
// CreateLayout sets itself.
QWidget *NewBox(QWidget *AParent, const QString &AName, bool AVertical, QBoxLayout **ALayout)
{
    auto *box = new QWidget(AParent);
    box->setObjectName(AName);
    QBoxLayout *layout = AVertical ? static_cast<QBoxLayout *>(new QVBoxLayout(box))
                                   : static_cast<QBoxLayout *>(new QHBoxLayout(box));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    *ALayout = layout;
    return box;
}
} // namespace

TViewSettings::TViewSettings(QWidget *AOwner) : TViewContent(AOwner)
{
    resize(1060, 651);
    // Created before the layout, since the combo box's handler asks it whether to act.
    FConfigNameChange = TSkipChange::Create();
    FViewModel = std::make_unique<TViewModelSettings>();
    // The callbacks hold a plain pointer to this view. That works because the view owns the view
    // model and destroys it in its own destructor.
    FViewModel->SetOnSettingsToControls([this] { PagesToControls(); });
    FViewModel->SetOnControlsToSettings([this] { ControlsToPages(); });
    FViewModel->SetMessageSender([this](int AMessageID) { OnViewModelMessage(AMessageID); });
    // The order matters: CreateLayout links its buttons and menu to the actions, and AddPage needs
    // the list and the tabs that CreateLayout makes.
    CreateActions();
    CreateLayout();
    AddPage(TrViewSettings("Store connection"), QStringLiteral("path_store_connection"),
            QStringLiteral("TFrameAuth"));
    // Without this page nobody could turn on the grids' ID rows.
    AddPage(TrViewSettings("View settings"), QStringLiteral("path_view"),
            QStringLiteral("TFrameSettingView"));
    // AddPage adds rows and tabs in pairs, so row 0 belongs to the first tab.
    lbMenu->setCurrentRow(0);
    TListBoxHotTrack::Instance().ApplyHotTrack(lbMenu, QStringLiteral("list.item.menu.hover"),
                                               QStringLiteral("list.item.menu"));
    // Later layouts follow the view model's message about a changed mode; the mode it starts with
    // needs this direct call.
    ApplyLayout();
}

TViewSettings::~TViewSettings()
{
    // Done while lbMenu still exists; as a child widget it goes in the base class's destructor,
    // after this body.
    TListBoxHotTrack::Instance().Remove(lbMenu);
    // The pages hold a raw pointer to the view model, so they must go before it. Left to Qt's
    // parent and child cleanup, they would be deleted after the FViewModel member is gone.
    // Deleting a child by hand takes it off its parent, so it is not deleted twice.
    for (TFrameBaseSettings *page : FPages)
        delete page;
    FPages.clear();
    FViewModel.reset();
}

// Each action is a direct child of the view and carries an object name; Action() finds it by both.
void TViewSettings::CreateActions()
{
    const auto make = [this](const char *AName, const QString &AText) {
        auto *action = new QAction(AText, this);
        action->setObjectName(QString::fromLatin1(AName));
        return action;
    };
    aCancel = make("aCancel", TrViewSettings("Cancel"));
    // The doubled ampersand shows as one; a single one would mark a shortcut letter.
    aApply = make("aApply", TrViewSettings("Save && Connect"));
    aAddNew = make("aAddNew", TrViewSettings("Add new connection"));
    aRename = make("aRename", TrViewSettings("Rename selected connection"));
    aDelete = make("aDelete", TrViewSettings("Delete selected connection"));
    // Nothing is undone here. DoShow calls RestoreSettings when the view is shown again.
    connect(aCancel, &QAction::triggered, this, [this] { Hide(); });
    connect(aApply, &QAction::triggered, this, [this] { aApplyExecute(); });
    connect(aAddNew, &QAction::triggered, this, [this] { aAddNewExecute(); });
    connect(aRename, &QAction::triggered, this, [this] { aRenameExecute(); });
    connect(aDelete, &QAction::triggered, this, [this] { aDeleteExecute(); });
}

void TViewSettings::CreateLayout()
{
    auto *rootLayout = new QVBoxLayout(LayoutClient());
    rootLayout->setContentsMargins(0, 0, 0, 0);
    pnlClient = new QWidget(LayoutClient());
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlClient->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(pnlClient, QStringLiteral("pushpanel"));
    rootLayout->addWidget(pnlClient);
    // pnlClient gets no layout for lViewData, which is placed by hand in PlaceViewData. The filter
    // reports each resize of the panel so that the placement follows.
    pnlClient->installEventFilter(this);

    QBoxLayout *data = nullptr;
    lViewData = NewBox(pnlClient, QStringLiteral("lViewData"), true, &data);

    QBoxLayout *header = nullptr;
    lHeader = NewBox(lViewData, QStringLiteral("lHeader"), false, &header);
    lHeader->setFixedHeight(SettingsRowHeight);
    btnBack = new QPushButton(TrViewSettings("Back"), lHeader);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    qel::SetStyleLookup(btnBack, QStringLiteral("button.back"));
    btnBack->setFixedSize(150, SettingsRowHeight);
    connect(btnBack, &QPushButton::clicked, this, [this] { Hide(); });
    header->addWidget(btnBack);
    header->addStretch(1);
    data->addWidget(lHeader);
    data->addSpacing(SettingsRowGap);

    QBoxLayout *body = nullptr;
    QWidget *lBody = NewBox(lViewData, QStringLiteral("lBody"), false, &body);
    data->addWidget(lBody, 1);

    QBoxLayout *menu = nullptr;
    lMenu = NewBox(lBody, QStringLiteral("lMenu"), true, &menu);
    lMenu->setFixedWidth(200);
    lblMenu = new QLabel(TrViewSettings("Settings"), lMenu);
    lblMenu->setObjectName(QStringLiteral("lblMenu"));
    menu->addWidget(lblMenu);
    menu->addSpacing(8);
    lbMenu = new QListWidget(lMenu);
    lbMenu->setObjectName(QStringLiteral("lbMenu"));
    qel::SetStyleLookup(lbMenu, QStringLiteral("list.box.menu"));
    lbMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(lbMenu, &QListWidget::currentRowChanged, this, [this] { lbMenuChange(); });
    menu->addWidget(lbMenu, 1);
    body->addWidget(lMenu);
    body->addSpacing(SettingsRowGap);

    QBoxLayout *content = nullptr;
    lContent = NewBox(lBody, QStringLiteral("lContent"), true, &content);
    body->addWidget(lContent, 1);

    QBoxLayout *configs = nullptr;
    lConfigList = NewBox(lContent, QStringLiteral("lConfigList"), false, &configs);
    lConfigList->setFixedHeight(SettingsRowHeight);
    configs->setSpacing(8);
    lblConfigName = new QLabel(TrViewSettings("Name"), lConfigList);
    lblConfigName->setObjectName(QStringLiteral("lblConfigName"));
    configs->addWidget(lblConfigName);
    cbConfigName = new TQelComboBox(lConfigList);
    cbConfigName->setObjectName(QStringLiteral("cbConfigName"));
    cbConfigName->setFixedHeight(SettingsRowHeight);
    // The signal also comes when code changes the index, not just when the user does. New code
    // that touches the combo box has to wrap the change in DisableUpdate and EnableUpdate.
    connect(cbConfigName, &QComboBox::currentIndexChanged, this, [this] { cbConfigNameChange(); });
    configs->addWidget(cbConfigName, 1);
    btnNewConnection = new QPushButton(lConfigList);
    btnNewConnection->setObjectName(QStringLiteral("btnNewConnection"));
    qel::SetStyleLookup(btnNewConnection, QStringLiteral("button.green"));
    qel::SetDesignedButtonSize(btnNewConnection, 150, SettingsRowHeight);
    qel::LinkButtonToAction(btnNewConnection, aAddNew);
    configs->addWidget(btnNewConnection);
    btnMore = new QPushButton(QStringLiteral("..."), lConfigList);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    qel::SetStyleLookup(btnMore, QStringLiteral("button.more"));
    btnMore->setFixedSize(SettingsRowHeight, SettingsRowHeight);
    connect(btnMore, &QPushButton::clicked, this, [this] { btnMoreClick(); });
    configs->addWidget(btnMore);
    content->addWidget(lConfigList);
    content->addSpacing(SettingsRowGap);

    QBoxLayout *logo = nullptr;
    lLogo = NewBox(lContent, QStringLiteral("lLogo"), false, &logo);
    lLogo->setFixedHeight(70);
    logo->addStretch(1);
    auto *logoIcon = new qel::TPath(lLogo, QStringLiteral("ImgPath"));
    logoIcon->SetData(TPathIcons::Instance().GetPathData(QStringLiteral("PATH_PRODUCTS")));
    logoIcon->SetFill(QColor(0x1e, 0x8e, 0x5a));
    logoIcon->setFixedSize(48, 48);
    logo->addWidget(logoIcon);
    logo->addSpacing(12);
    auto *logoText = new QLabel(ProductName(), lLogo);
    logoText->setObjectName(QStringLiteral("lblLogo"));
    logo->addWidget(logoText);
    logo->addStretch(1);
    // ApplyLayout shows the logo in first-run mode.
    lLogo->setVisible(false);
    content->addWidget(lLogo);

    tcPages = new QTabWidget(lContent);
    tcPages->setObjectName(QStringLiteral("tcPages"));
    // The tabs serve as a page stack; lbMenuChange switches them from the menu list.
    tcPages->tabBar()->hide();
    tcPages->setDocumentMode(true);
    content->addWidget(tcPages, 1);

    QBoxLayout *footer = nullptr;
    lFooter = NewBox(lViewData, QStringLiteral("lFooter"), false, &footer);
    lFooter->setFixedHeight(80);
    auto *pnlFooter = new QWidget(lFooter);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    pnlFooter->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(pnlFooter, QStringLiteral("container.with.border"));
    footer->addWidget(pnlFooter);
    auto *footerRow = new QHBoxLayout(pnlFooter);
    footerRow->setContentsMargins(24, 0, 24, 0);
    footerRow->setSpacing(16);
    auto *footerText = new QLabel(
        TrViewSettings(
            "Specify API credentials (Shopify private app) and connect to your Shopify store."),
        pnlFooter);
    footerText->setObjectName(QStringLiteral("lblFooter"));
    footerText->setWordWrap(true);
    footerRow->addWidget(footerText, 1);
    btnCancel = new QPushButton(pnlFooter);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(100, SettingsRowHeight);
    qel::LinkButtonToAction(btnCancel, aCancel);
    footerRow->addWidget(btnCancel);
    btnApply = new QPushButton(pnlFooter);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    qel::SetStyleLookup(btnApply, QStringLiteral("button.green"));
    btnApply->setFixedSize(150, SettingsRowHeight);
    qel::LinkButtonToAction(btnApply, aApply);
    footerRow->addWidget(btnApply);
    data->addSpacing(SettingsRowGap);
    data->addWidget(lFooter);

    pmActions = new QMenu(this);
    pmActions->setObjectName(QStringLiteral("pmActions"));
    // The menu uses the same action objects that UpdateActions enables and disables, so its
    // entries need no state of their own.
    pmActions->addAction(aRename);
    pmActions->addAction(aDelete);
}

// Searching direct children keeps an action of the same name inside a page from being found. The
// result is null when the name is unknown.
QAction *TViewSettings::Action(const QString &AName) const
{
    return findChild<QAction *>(AName, Qt::FindDirectChildrenOnly);
}

TAppSettingsMode TViewSettings::SettingsMode() const
{
    return FViewModel->SettingsMode();
}

// The layout isn't touched here: the view model answers a change with MsgSettingsModeChanged, and
// OnViewModelMessage then calls ApplyLayout.
void TViewSettings::SetSettingsMode(TAppSettingsMode AValue)
{
    FViewModel->SetSettingsMode(AValue);
}

// Reaches the pages that exist now; a page added later takes the stored value in AddPage.
void TViewSettings::SetNotificationCenter(std::shared_ptr<IQelNotificationCenter> AValue)
{
    FNotificationCenter = AValue;
    FViewModel->SetNotificationCenter(AValue);
    for (TFrameBaseSettings *page : FPages)
        page->SetNotificationCenter(AValue);
}

// A center set on this view wins over the global one. The result is tested before use in DoShow,
// so keep such a test in new callers.
std::shared_ptr<IQelNotificationCenter> TViewSettings::NotificationCenter() const
{
    return FNotificationCenter ? FNotificationCenter : GetNotificationCenter();
}

void TViewSettings::AddPage(const QString &ATitle, const QString &AImagePathName,
                            const QString &APageClass)
{
    TQelListBoxItem::Add(lbMenu, ATitle, AImagePathName);
    lbMenu->item(lbMenu->count() - 1)->setSizeHint(QSize(0, 33));
    auto *tab = new QWidget;
    auto *tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tcPages->addTab(tab, ATitle);
    // The row and the tab are already there, so a page class that isn't registered leaves an empty
    // tab and the indexes of list and tabs still match.
    if (APageClass.isEmpty() || !TFrameBase::GetFrameViewClass(APageClass))
        return;
    auto *page = qel::TClassRegistry::Instance().CreateAs<TFrameBaseSettings>(APageClass);
    if (!page)
        return;
    // View model, notification center and change callback are set before AfterConstruction and
    // Show, so the frame can rely on them in both.
    page->SetViewModel(FViewModel.get());
    page->SetNotificationCenter(FNotificationCenter);
    page->SetOnSettingsChange([this] { UpdateActions(); });
    page->AfterConstruction();
    // The tab becomes the Qt parent, yet the view's destructor deletes the page earlier through
    // FPages.
    page->setParent(tab);
    tabLayout->addWidget(page);
    // The stretch takes the spare height and keeps the page at the top.
    tabLayout->addStretch(1);
    page->Show();
    FPages.push_back(page);
}

void TViewSettings::DoShow()
{
    TViewContent::DoShow();
    // Restoring comes first: the names and the page values below are both read from the restored
    // settings.
    FViewModel->RestoreSettings();
    RefillConfigNames();
    PagesToControls();
    if (SettingsMode() == TAppSettingsMode::FirstRun) {
        // First run hides the combo box and its buttons, so the user couldn't add a connection;
        // one is made here to give the pages something to edit.
        AddConnection(TrViewSettings("My Store Configuration"));
        if (const QString error = AppSettings()->LoadError(); !error.isEmpty())
            if (const auto center = NotificationCenter())
                center->ShowWarning(error);
    }
    UpdateActions();
}

void TViewSettings::DoUpdateView(const TModelArgs &Args)
{
    // Values other than these two, or a missing one, leave the mode as it is.
    const QString mode = TModelParams::ParseArgsValue(Args, QStringLiteral("SettingsMode"));
    if (mode == QLatin1String("FirstRun"))
        SetSettingsMode(TAppSettingsMode::FirstRun);
    else if (mode == QLatin1String("Normal"))
        SetSettingsMode(TAppSettingsMode::Normal);
}

void TViewSettings::OnViewModelMessage(int AMessageID)
{
    if (AMessageID == TViewModelSettings::MsgSettingsModeChanged)
        ApplyLayout();
}

void TViewSettings::ApplyLayout()
{
    const bool firstRun = SettingsMode() == TAppSettingsMode::FirstRun;
    for (QWidget *part : {lHeader, lMenu, lConfigList, lFooter})
        part->setVisible(!firstRun);
    lLogo->setVisible(firstRun);
    // The pages are told as well, since they share the view model and may look different in each
    // mode.
    for (TFrameBaseSettings *page : FPages)
        page->UpdateView();
    // A change of mode brings no resize of the panel itself, so the filter would not call this.
    PlaceViewData();
}

void TViewSettings::PlaceViewData()
{
    const QRect area = pnlClient->rect();
    if (SettingsMode() == TAppSettingsMode::FirstRun) {
        const QSize size(std::min(FirstRunWidth, area.width()),
                         std::min(FirstRunHeight, area.height()));
        // In an area of 1060 by 651 the size is 600 by 400 and the centre is (529, 325), so the
        // top left corner lands at (229, 125). A smaller area shrinks the form to fit.
        lViewData->setGeometry(
            QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    } else {
        // An area 1060 wide leaves 1028 after padding, so the width is 900 and the left edge (1060
        // - 900) / 2 = 80. An area 800 wide gives a width of 768 and a left edge of 16. The top
        // stays at 16 in both.
        const int width = std::min(NormalWidth, area.width() - 2 * ClientPadding);
        const int height = std::min(NormalHeight, area.height() - 2 * ClientPadding);
        lViewData->setGeometry((area.width() - width) / 2, ClientPadding, width, height);
    }
}

bool TViewSettings::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == pnlClient && AEvent->type() == QEvent::Resize)
        PlaceViewData();
    // The event is passed on, not consumed, so the panel still handles its own resize.
    return TViewContent::eventFilter(AWatched, AEvent);
}

void TViewSettings::RefillConfigNames()
{
    QStringList names;
    FViewModel->RefillConfigNames(names);
    // Clearing, filling and selecting can each emit currentIndexChanged. Unguarded, the handler
    // would write the pages into the active config and activate entries along the way.
    FConfigNameChange.DisableUpdate();
    cbConfigName->clear();
    cbConfigName->addItems(names);
    // -1 selects nothing. It is used when no config is active, and indexOf gives the same value
    // for a name that isn't in the list.
    cbConfigName->setCurrentIndex(
        FViewModel->ActiveConfig() ? int(names.indexOf(FViewModel->ActiveConfigName())) : -1);
    FConfigNameChange.EnableUpdate();
}

// Direction: active config to page controls. The config may be null, and the pages get the null
// pointer too.
void TViewSettings::PagesToControls()
{
    for (TFrameBaseSettings *page : FPages)
        page->SettingsToControls(FViewModel->ActiveConfig());
}

// Direction: page controls to active config. Call it before the active config changes, or the
// edits land in the wrong connection.
void TViewSettings::ControlsToPages()
{
    for (TFrameBaseSettings *page : FPages)
        page->ControlsToSettings(FViewModel->ActiveConfig());
}

// The pages call this through their change callback, so the save button follows the edits. Delete
// needs more than one connection: with 1 it is off, with 2 it is on, the same limit that
// aDeleteExecute checks.
void TViewSettings::UpdateActions()
{
    aApply->setEnabled(FViewModel->IsSettingsChange());
    aRename->setEnabled(FViewModel->ActiveConfig() != nullptr);
    aDelete->setEnabled(FViewModel->Settings().ItemCount() > 1);
}

void TViewSettings::lbMenuChange()
{
    const int row = lbMenu->currentRow();
    // The row is -1 when nothing is selected, and while AddPage runs a row exists before its tab;
    // both are ignored.
    if (row >= 0 && row < tcPages->count())
        tcPages->setCurrentIndex(row);
}

void TViewSettings::cbConfigNameChange()
{
    if (!FConfigNameChange.CanUpdate())
        return;
    // The edits so far stay with the connection they were made for.
    ControlsToPages();
    try {
        FViewModel->ActivateConfig(cbConfigName->currentText());
    } catch (...) {
        // The pages are filled from whichever config is active after the failure, and the actions
        // are set to match, before the error goes on to the caller.
        PagesToControls();
        UpdateActions();
        throw;
    }
    PagesToControls();
    UpdateActions();
}

void TViewSettings::ValidateName(TAppDialogs *ADialog, bool &ACanClose, QString &AMessage)
{
    // With no value to judge, ACanClose keeps what the dialog passed in.
    if (ADialog->GetValuesCount() < 1)
        return;
    const QString name = ADialog->GetValue(0);
    // Trimming is for this test alone: a name of three spaces is refused, while the comparison
    // below uses the text as typed.
    ACanClose = !name.trimmed().isEmpty();
    if (!ACanClose) {
        AMessage = TrViewSettings("Connection name cannot be empty!");
        return;
    }
    const TAppSettings &settings = FViewModel->Settings();
    // The loop ends at the first equal name because it also tests ACanClose. With "A" and "B"
    // present, typing "B" passes i = 0, fails at i = 1 and brings up the message.
    for (int i = 0; i < settings.ItemCount() && ACanClose; ++i)
        ACanClose = !settings.Items(i)->GetEqualName(name);
    if (!ACanClose)
        AMessage = TrViewSettings("Connection with name [%1] already exists!").arg(name);
}

void TViewSettings::AddConnection(const QString &AConfigName)
{
    // Selecting the new entry would run the combo box's handler, which first collects the pages;
    // they still show the values from before, and these would go into whichever config is active
    // by then.
    FConfigNameChange.DisableUpdate();
    const bool added = FViewModel->AddNewConfig(AConfigName);
    if (added) {
        cbConfigName->addItem(AConfigName);
        cbConfigName->setCurrentIndex(cbConfigName->count() - 1);
    }
    FConfigNameChange.EnableUpdate();
    // When the view model refuses the name, the combo box and the pages stay as they were.
    if (added)
        PagesToControls();
    UpdateActions();
}

void TViewSettings::aAddNewExecute()
{
    TAppDialogs::InputDialog(
        this, TrViewSettings("New connection name"),
        [this](TAppDialogs *ADialog, bool &ACanClose, QString &AMessage) {
            // Runs when the dialog is about to close, so a refused name keeps it open with the
            // message.
            ValidateName(ADialog, ACanClose, AMessage);
        },
        [this](TModalResult AResult, const QStringList &AValues) {
            if (AResult == mrOk && !AValues.isEmpty())
                AddConnection(AValues.first());
        },
        {QString()}, {TrViewSettings("Connection name")});
}

void TViewSettings::aRenameExecute()
{
    if (!FViewModel->ActiveConfig())
        return;
    TAppDialogs::InputDialog(
        this, TrViewSettings("Rename connection"),
        [this](TAppDialogs *ADialog, bool &ACanClose, QString &AMessage) {
            ValidateName(ADialog, ACanClose, AMessage);
        },
        [this](TModalResult AResult, const QStringList &AValues) {
            // Any result but OK, or an empty list, leaves the connection unrenamed.
            if (AResult != mrOk || AValues.isEmpty())
                return;
            FConfigNameChange.DisableUpdate();
            // The whole list is read again after a successful rename, which also selects the
            // active config under its new name.
            if (FViewModel->RenameConfig(AValues.first()))
                RefillConfigNames();
            FConfigNameChange.EnableUpdate();
            UpdateActions();
        },
        {FViewModel->ActiveConfigName()}, {TrViewSettings("Connection name")});
}

void TViewSettings::aDeleteExecute()
{
    // Checked here as well as in UpdateActions, so the last connection stays even if the action is
    // triggered while its state is out of date.
    if (FViewModel->Settings().ItemCount() < 2)
        return;
    // RefillConfigNames switches the handler off and on again inside this pair, and the index is
    // set after it returns, so this relies on the guard being nestable.
    FConfigNameChange.DisableUpdate();
    if (FViewModel->DeleteConfig()) {
        RefillConfigNames();
        cbConfigName->setCurrentIndex(0);
        // The handler is off, so selecting index 0 activates nothing by itself; the view model has
        // to be told directly.
        if (cbConfigName->count() > 0)
            FViewModel->ActivateConfig(cbConfigName->itemText(0));
    }
    FConfigNameChange.EnableUpdate();
    // The pages are refilled without collecting them first, because what they showed belonged to
    // the deleted connection.
    PagesToControls();
    UpdateActions();
}

void TViewSettings::aApplyExecute()
{
    if (!FViewModel->IsSettingsChange())
        return;
    const std::shared_ptr<IQelNotificationCenter> center = NotificationCenter();
    // The checks run from cheap to costly: unchanged settings, then the page's own conditions,
    // then the test and save. A failure at any step leaves the view open, so the input can be
    // corrected.
    if (!TFrameBaseSettings::CanConnect(*FViewModel, true, center))
        return;
    if (qel::TestAndSaveSettings(*FViewModel, center))
        Hide();
}

void TViewSettings::btnMoreClick()
{
    pmActions->setStyleSheet(QStringLiteral("QMenu::item { height: 32px; }"));
    // Refreshes the enabled state of rename and delete just before they are shown.
    UpdateActions();
    // The menu opens 5 below the button: with a height of 32 its top is at 37 in the button's
    // coordinates. popup() returns at once, and the chosen action arrives through its triggered
    // signal.
    pmActions->popup(btnMore->mapToGlobal(QPoint(0, btnMore->height() + 5)));
}
