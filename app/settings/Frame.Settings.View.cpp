/*
 * Builds the page with the Show IDs option and, for first run, the Connect & Apply and Exit
 * buttons. The base class calls the Do... overrides to copy the option between a TConfigItem and
 * the check box. A change of the box reaches SettingsChanged only when no load is in progress.
 * Connect & Apply runs the base class's shared check, test and save sequence.
 */
#include "Frame.Settings.View.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.StdCtrls.h"
#include "Settings.Controls.h"
#include "Shopify.Settings.h"
#include "Shopify.ViewModel.Settings.h"

namespace {
QString TrFrameSettingsView(const char *AText)
{
    return QCoreApplication::translate("TFrameSettingView", AText);
}
} // namespace

TFrameSettingView::TFrameSettingView(QWidget *AOwner, TViewModelSettings *AViewModel)
    : TFrameBaseSettings(AOwner, AViewModel)
{
    resize(600, 229);
    pnlClient = qel::CreateSettingsCard(this, 245);
    qel::AddSettingsHeader(pnlClient, TrFrameSettingsView("View"),
                           TrFrameSettingsView("Setting views and additional options"));

    CheckBoxShowIDs = new TQelCheckBox;
    CheckBoxShowIDs->setObjectName(QStringLiteral("CheckBoxShowIDs"));
    qel::AddSettingsRow(pnlClient, QStringLiteral("LayoutShowIDs"), TrFrameSettingsView("Show IDs"),
                        CheckBoxShowIDs);
    // Set after the box is built; the handler still has to tell a user's change from a load, which
    // it does through FChangeSettings.
    CheckBoxShowIDs->SetOnChange([this](QObject *) { CheckBoxShowIDsChange(); });

    auto *edtApiKey = new QLineEdit;
    edtApiKey->setObjectName(QStringLiteral("edtApiKey"));
    qel::AddSettingsRow(pnlClient, QStringLiteral("lApiKey"), TrFrameSettingsView("API Key"),
                        edtApiKey)
        ->setVisible(false);

    // Valid because CreateSettingsCard installs a QVBoxLayout on the card.
    auto *cardLayout = static_cast<QVBoxLayout *>(pnlClient->layout());
    cardLayout->addStretch(1);
    auto *lButtons = new QWidget(pnlClient);
    lButtons->setObjectName(QStringLiteral("lButtons"));
    lButtons->setFixedHeight(28);
    auto *buttons = new QHBoxLayout(lButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    btnOk = new QPushButton(lButtons);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    qel::SetDesignedButtonSize(btnOk, 130, 28);
    qel::SetStyleLookup(btnOk, QStringLiteral("button.green"));
    // Both buttons start hidden and DoUpdateView shows them in first run. They are the only ones
    // in this row, so in other modes the row is hidden as well.
    btnOk->setVisible(false);
    buttons->addWidget(btnOk);
    btnExit = new QPushButton(TrFrameSettingsView("Exit"), lButtons);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setFixedSize(70, 28);
    btnExit->setVisible(false);
    buttons->addWidget(btnExit);
    cardLayout->addWidget(lButtons);

    aConnectAndApply = new QAction(TrFrameSettingsView("Connect && Apply"), this);
    aConnectAndApply->setObjectName(QStringLiteral("aConnectAndApply"));
    // Gives btnOk its caption, which is not set above, and keeps text and enabled state in step
    // with the action.
    qel::LinkButtonToAction(btnOk, aConnectAndApply);
    // This page never disables the action for a missing store name; ConnectAndApply itself refuses
    // an invalid one with a warning.
    connect(aConnectAndApply, &QAction::triggered, this, [this] { ConnectAndApply(); });
    SetFirstRunButtons(btnOk, btnExit);
}

QString TFrameSettingView::GetViewTitle()
{
    return TrFrameSettingsView("View settings");
}

void TFrameSettingView::DoSettingsToControls(TConfigItem *AItem)
{
    // Brackets the assignment so that a change event raised by it does not mark the working copy
    // as edited.
    FChangeSettings.DisableUpdate();
    CheckBoxShowIDs->SetIsChecked(AItem->ShowIDs());
    FChangeSettings.EnableUpdate();
}

void TFrameSettingView::DoControlsToSettings(TConfigItem *AItem)
{
    AItem->SetShowIDs(CheckBoxShowIDs->IsChecked());
}

void TFrameSettingView::CheckBoxShowIDsChange()
{
    if (FChangeSettings.CanUpdate())
        SettingsChanged();
}
