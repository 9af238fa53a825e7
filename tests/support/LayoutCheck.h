#pragma once

#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace qel::test {
// The style names the style sheet has a rule for: every name of a [styleLookup="..."]
// selector, whatever else the selector holds.
QSet<QString> StyleSheetStyleNames(const QString &AStyleSheet);
// The program's own style sheet (the compiled-in resource, else the source tree's file).
QString ProgramStyleSheet();
// Style names that knowingly need no rule of the style sheet, each with its reason.
const QMap<QString, QString> &StyleNamesWithoutRule();

// What a merchant could not see or read in AWindow, as APicture (AWindow's grab) shows it.
// Each fault names the widget by object name and class: a text that needs more room than its
// label, button, tab or header section has; a button whose contents are smaller than its icon
// or arrow, or that draws nothing at all; a widget partly outside its parent's visible area; a
// style name without a rule; a disabled control drawn as if enabled; a list entry without text;
// an empty band that holds no visible widget and draws nothing; a pop-up or dialog window that
// paints no background of its own, or lies off its screen; text laid over a picture the window
// paints (an overlay's shaded owner) without a panel of its own; a number cut in its grid
// cell. Only AWindow's own visible
// widgets are checked (other windows are checked by their own screenshot).
QStringList LayoutFaults(QWidget *AWindow, const QImage &APicture);
// The same over AWindow's grab.
QStringList LayoutFaults(QWidget *AWindow);
} // namespace qel::test
