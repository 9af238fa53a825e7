/*
 * Puts a small button into the right end of a line edit and, on a click, lets the user pick a file
 * whose name replaces the edit's text. The base class does the placing and the click handling and
 * leaves Execute to its descendants; the save button differs from the open button only in a flag
 * of the dialog request.
 */
#include "Qel.FMX.Edit.h"

#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"

TCommonDialogEditButton::TCommonDialogEditButton(QLineEdit *AEdit)
    : QToolButton(AEdit), FEdit(AEdit)
{
    qel::SetStyleLookup(this, QStringLiteral("ellipseseditbutton"));
    setText(QStringLiteral("\u2026"));
    // Without its own cursor the button would show the text cursor of the edit around it.
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { Execute(); });
    if (FEdit) {
        FEdit->installEventFilter(this);
        Place();
    }
}

TCommonDialogEditButton::~TCommonDialogEditButton() = default;

bool TCommonDialogEditButton::Execute()
{
    return false;
}

void TCommonDialogEditButton::Place()
{
    if (!FEdit)
        return;
    // A square with 2 pixels of space: in an edit of 100 by 24 the side is 20, the button starts
    // at x = 78 and the right text margin becomes 22.
    const int side = FEdit->height() - 4;
    setGeometry(FEdit->width() - side - 2, 2, side, side);
    QMargins margins = FEdit->textMargins();
    margins.setRight(side + 2);
    FEdit->setTextMargins(margins);
}

bool TCommonDialogEditButton::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::Resize && AWatched == FEdit)
        Place();
    return QToolButton::eventFilter(AWatched, AEvent);
}

TOpenDialogEditButton::TOpenDialogEditButton(QLineEdit *AEdit) : TCommonDialogEditButton(AEdit)
{
}

bool TOpenDialogEditButton::Execute()
{
    if (FEdit) {
        const QString text = FEdit->text();
        FDialog.FileName = QFileInfo(text).fileName();
        // "/data/in/a.csv" gives the folder "/data/in/" and the name "a.csv". Text without a slash
        // leaves the folder of the previous run.
        const int slash = text.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            FDialog.InitialDir = text.left(slash + 1);
    }
    const QStringList files = qel::ShowFileDialog(FDialog);
    if (files.isEmpty())
        return false;
    FDialog.FileName = files.first();
    if (FEdit)
        FEdit->setText(FDialog.FileName);
    return true;
}

TSaveDialogEditButton::TSaveDialogEditButton(QLineEdit *AEdit) : TOpenDialogEditButton(AEdit)
{
    FDialog.Save = true;
}

namespace qel {
void RegisterEditClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    // A parent that is no QLineEdit casts to null, which gives a button without an edit and
    // without a Qt parent.
    registry.Register(QStringLiteral("TOpenDialogEditButton"), [](QObject *AParent) -> QObject * {
        return new TOpenDialogEditButton(qobject_cast<QLineEdit *>(AParent));
    });
    registry.Register(QStringLiteral("TSaveDialogEditButton"), [](QObject *AParent) -> QObject * {
        return new TSaveDialogEditButton(qobject_cast<QLineEdit *>(AParent));
    });
}
} // namespace qel
