/*
 * Builds the page that edits a connection's store name and access token and lets the user test
 * them. The constructor lays out the card and ties two buttons to two actions; the base class then
 * moves values between the edits and a TConfigItem through the two Do... overrides. Each text
 * change passes through OnEditChangeTracking, which refreshes the actions' enabled state and,
 * unless values are being loaded, marks the settings changed. Testing starts here in
 * aTestConectExecute, while Connect & Apply is left to the base class.
 */
#include "Frame.Auth.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Settings.Controls.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Settings.h"
#include "Shopify.ViewModel.Settings.h"

namespace {
QString TrFrameAuth(const char *AText)
{
    // A free function has no tr() of its own, so the context is spelled out. Translations are
    // looked up under this exact string.
    return QCoreApplication::translate("TFrameAuth", AText);
}

// Leaves the button without text: a button linked to an action takes its caption from there, the
// others must set their own.
QPushButton *AddButton(QWidget *AParent, QBoxLayout *ALayout, const QString &AName, int AWidth)
{
    auto *button = new QPushButton(AParent);
    button->setObjectName(AName);
    button->setFixedSize(AWidth, 28);
    ALayout->addWidget(button);
    return button;
}
} // namespace

TFrameAuth::TFrameAuth(QWidget *AOwner, TViewModelSettings *AViewModel)
    : TFrameBaseSettings(AOwner, AViewModel)
{
    resize(600, 229);
    pnlClient = qel::CreateSettingsCard(this, 245);
    qel::AddSettingsHeader(
        pnlClient, TrFrameAuth("Connect to Shopify"),
        TrFrameAuth(
            "Specify your private app credentials to start working with your Shopify store."),
        &lblHeaderTitle, &lblHeaderDescr);

    edtStore = new QLineEdit;
    edtStore->setObjectName(QStringLiteral("edtStore"));
    qel::SetStyleLookup(edtStore, QStringLiteral("edit.with.suffix"));
    qel::SetEditSuffix(edtStore, qel::ShopifyAdminDomain());
    qel::AddSettingsRow(pnlClient, QStringLiteral("lStoreName"), TrFrameAuth("Shop name"), edtStore,
                        &lblStoreName);
    lblStoreName->setObjectName(QStringLiteral("lblStoreName"));

    edtApiKey = new QLineEdit;
    edtApiKey->setObjectName(QStringLiteral("edtApiKey"));
    lApiKey = qel::AddSettingsRow(pnlClient, QStringLiteral("lApiKey"), TrFrameAuth("API Key"),
                                  edtApiKey);
    // Hides the whole row, label included. The edit still carries the stored key through a load
    // and a save, so the value survives unseen.
    lApiKey->setVisible(false);

    edtPassword = new QLineEdit;
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    qel::AddShowPasswordButton(edtPassword);
    qel::AddSettingsRow(pnlClient, QStringLiteral("lApiPass"), TrFrameAuth("Password"), edtPassword,
                        &lblPassword);
    // AddSettingsRow derived lblApiPass from the row name; this replaces it.
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setText(TrFrameAuth("Admin API access token"));

    // The cast relies on CreateSettingsCard giving the card a QVBoxLayout. The stretch takes the
    // spare height and keeps the buttons at the bottom.
    auto *cardLayout = static_cast<QVBoxLayout *>(pnlClient->layout());
    cardLayout->addStretch(1);
    auto *lButtons = new QWidget(pnlClient);
    lButtons->setObjectName(QStringLiteral("lButtons"));
    lButtons->setFixedHeight(28);
    auto *buttons = new QHBoxLayout(lButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    btnTestConnect = AddButton(lButtons, buttons, QStringLiteral("btnTestConnect"), 120);
    buttons->addStretch(1);
    btnOk = AddButton(lButtons, buttons, QStringLiteral("btnOk"), 130);
    qel::SetStyleLookup(btnOk, QStringLiteral("button.green"));
    // AddButton fixed the width at 130; this turns it into a minimum, so a longer caption can
    // widen the button.
    qel::SetDesignedButtonSize(btnOk, 130, 28);
    btnOk->setVisible(false);
    btnExit = AddButton(lButtons, buttons, QStringLiteral("btnExit"), 70);
    btnExit->setText(TrFrameAuth("Exit"));
    btnExit->setVisible(false);
    cardLayout->addWidget(lButtons);

    aTestConect = new QAction(TrFrameAuth("Connect"), this);
    aTestConect->setObjectName(QStringLiteral("aTestConect"));
    // The doubled ampersand shows as a single one; a lone one would be taken as a shortcut marker.
    aConnectAndApply = new QAction(TrFrameAuth("Connect && Apply"), this);
    aConnectAndApply->setObjectName(QStringLiteral("aConnectAndApply"));
    qel::LinkButtonToAction(btnTestConnect, aTestConect);
    qel::LinkButtonToAction(btnOk, aConnectAndApply);
    connect(aTestConect, &QAction::triggered, this, [this] { aTestConectExecute(); });
    connect(aConnectAndApply, &QAction::triggered, this, [this] { ConnectAndApply(); });
    // From here on the base class's DoUpdateView decides whether these two show. The test button
    // stays visible, so the row that holds all three is kept outside first run too.
    SetFirstRunButtons(btnOk, btnExit);

    for (QLineEdit *edit : {edtStore, edtApiKey, edtPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] { OnEditChangeTracking(); });
    // Needs both actions to exist. With the edits still empty it disables them until a store name
    // and token are present.
    OnEditorsUpdate();
}

QString TFrameAuth::GetViewTitle()
{
    return TrFrameAuth("Store connection");
}

void TFrameAuth::DoSettingsToControls(TConfigItem *AItem)
{
    // setText emits textChanged just as typing does. The guard keeps loading a connection from
    // being reported as a change by the user.
    FChangeSettings.DisableUpdate();
    edtStore->setText(AItem->StoreName());
    edtApiKey->setText(AItem->ApiKey());
    edtPassword->setText(AItem->ApiPass());
    FChangeSettings.EnableUpdate();
    OnEditorsUpdate();
}

void TFrameAuth::DoControlsToSettings(TConfigItem *AItem)
{
    // The text goes over as typed; the trimming in OnEditorsUpdate only decides whether the
    // actions are enabled.
    AItem->SetStoreName(edtStore->text());
    AItem->SetApiKey(edtApiKey->text());
    AItem->SetApiPass(edtPassword->text());
}

void TFrameAuth::OnEditChangeTracking()
{
    // Runs even while loading, since the actions must follow the text whoever set it; only the
    // change mark is held back.
    OnEditorsUpdate();
    if (FChangeSettings.CanUpdate())
        SettingsChanged();
}

void TFrameAuth::OnEditorsUpdate()
{
    // The API key is not needed by the Admin API's access-token sign-in.
    const bool enabled =
        !edtStore->text().trimmed().isEmpty() && !edtPassword->text().trimmed().isEmpty();
    aTestConect->setEnabled(enabled);
    aConnectAndApply->setEnabled(enabled);
}

void TFrameAuth::aTestConectExecute()
{
    // Passing false skips the wait for pending store changes, as a test saves nothing. CanConnect
    // first writes the controls into the working copy, so the test uses what is on screen.
    if (FViewModel && CanConnect(*FViewModel, false, NotificationCenter()))
        FViewModel->TestConnection(TAppSilentMode::NonSilent);
}
