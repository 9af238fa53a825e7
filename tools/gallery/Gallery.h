#pragma once

// The gallery's pages and the small helpers they share. A page is one function that builds its
// widget inside the gallery window; each group of controls or screens has a page of its own,
// registered by its Register...Page function (called from main).
#include <functional>
#include <map>

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace gallery {
struct TPage
{
    // Builds the page's content with the gallery window as its parent.
    std::function<QWidget *(QWidget *AWindow)> Build;
    // Pages with windows of their own (toasts, dialogs, the about window) are shot from the
    // whole screen instead of the gallery window.
    bool GrabScreen = false;
    // How long the page runs before the screenshot, for animations and timers to settle.
    int SettleMs = 300;
};

void AddPage(const QString &AName, TPage APage);
std::map<QString, TPage> &Pages();

QLabel *Label(const QString &AText, const QString &AStyle, QWidget *AParent = nullptr);
// A titled block on a white card.
QWidget *Section(const QString &ATitle, QWidget *AContent);
QPushButton *Button(const QString &AText, const QString &AStyle, const QString &AIcon = QString());

// One registration function per page.
void RegisterBasePage();
void RegisterFeedbackPage();
void RegisterGridPage();
void RegisterControlsPage();
void RegisterRecordPage();
void RegisterValidationPage();
} // namespace gallery
