/*
 * Shows a 1024 x 700 main window holding nothing but a centred, translated notice that no store is
 * connected, under the application's title.
 */
#include "View.Placeholder.h"

#include <QCoreApplication>
#include <QLabel>

#include "Qel.App.Core.h"

TViewPlaceholder::TViewPlaceholder(QWidget *AParent) : QMainWindow(AParent)
{
    setObjectName(QStringLiteral("MainView"));
    setWindowTitle(TQelCore::ApplicationTitle());
    auto *label = new QLabel(QCoreApplication::translate("TViewPlaceholder", "No store connected"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}
