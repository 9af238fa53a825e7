/*
 * An action that carries an icon name beside the usual properties, with a copy operation that
 * brings over another action's properties one by one.
 */
#include "Qel.FMX.ActnList.h"

TQelAction::TQelAction(QObject *AParent) : QAction(AParent)
{
}

TQelAction::TQelAction(const QString &AText, QObject *AParent) : QAction(AText, AParent)
{
}

void TQelAction::SetImageName(const QString &AValue)
{
    if (FImageName == AValue)
        return;
    FImageName = AValue;
    emit changed();
}

void TQelAction::Assign(const QAction &ASource)
{
    if (&ASource == this)
        return;
    setText(ASource.text());
    setToolTip(ASource.toolTip());
    setStatusTip(ASource.statusTip());
    setWhatsThis(ASource.whatsThis());
    setIcon(ASource.icon());
    setShortcuts(ASource.shortcuts());
    setCheckable(ASource.isCheckable());
    setChecked(ASource.isChecked());
    setEnabled(ASource.isEnabled());
    setVisible(ASource.isVisible());
    // A plain QAction has no icon name, so this action then keeps its own.
    if (const auto *source = qobject_cast<const TQelAction *>(&ASource))
        SetImageName(source->ImageName());
}
