// The control gallery: one page per group of controls and screens, drawn with the program's
// style sheet and font. "--page NAME" picks the page ("base" by default); "--screenshot FILE"
// saves it as PNG and quits.
#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "Gallery.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Edit.Style.h"
#include "Qel.FMX.Graphics.h"
#include "Qel.FMX.Registration.h"
#include "Shopify.Data.Styles.h"

namespace {
// Has to run before main looks up the page; the name a page registers, such as "validation", is
// what --page accepts.
void RegisterPages()
{
    gallery::RegisterBasePage();
    gallery::RegisterFeedbackPage();
    gallery::RegisterGridPage();
    gallery::RegisterControlsPage();
    gallery::RegisterRecordPage();
    gallery::RegisterValidationPage();
}

// Runs from the timer in main. A page with GrabScreen gets the whole primary screen, as grabbing
// the widget would miss separate windows such as a hint. The exit code, 0 or 1 for a failed save,
// becomes the result of exec, so main still does its cleanup.
void SaveScreenshot(QWidget &AWindow, const gallery::TPage &APage, const QString &AFile)
{
    QPixmap shot =
        APage.GrabScreen ? QGuiApplication::primaryScreen()->grabWindow(0) : AWindow.grab();
    const bool saved = shot.save(AFile, "PNG");
    if (!saved)
        qWarning("Cannot write the screenshot %s", qPrintable(AFile));
    QCoreApplication::exit(saved ? 0 : 1);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillora gallery"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the page as PNG and quit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption pageName(QStringLiteral("page"), QStringLiteral("The page to show."),
                                      QStringLiteral("NAME"), QStringLiteral("base"));
    parser.addOption(screenshot);
    parser.addOption(pageName);
    // Ends the program itself on --help or an unknown option, before fonts, styles or pages are
    // set up.
    parser.process(app);

    // The program's look: its font defaults and its style module.
    qel::InstallFontService();
    InitializeStyleDefaults();
    // Declared before the window, so it is destroyed after it.
    TdmStyles styles;
    qel::RegisterLibraryClasses();
    RegisterPages();

    const auto found = gallery::Pages().find(parser.value(pageName));
    // Code 2 tells an unknown page apart from a failed save, which gives 1.
    if (found == gallery::Pages().end()) {
        qWarning("No gallery page %s", qPrintable(parser.value(pageName)));
        return 2;
    }
    // A reference to the registered entry, used again when the timer fires, so the entry must stay
    // in place until exec returns.
    const gallery::TPage &page = found->second;

    TQelStyledControl window;
    window.SetStyleLookup(QStringLiteral("view.main"));
    window.setWindowTitle(QStringLiteral("Tillora gallery"));
    auto *root = new QVBoxLayout(&window);
    root->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // Build may start timers, as the validation page does. They fire once exec runs the event
    // loop, by which time the window has been shown. The scroll area takes ownership of the
    // returned widget.
    scroll->setWidget(page.Build(&window));
    // Lets the page grow with the scroll area, so its stretches take up the spare room.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    qel::SetStyleLookup(scroll, QStringLiteral("ScrollBoxstyle"));
    root->addWidget(scroll, 1);
    window.resize(1280, 760);
    window.show();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        // The window and the page outlive exec and can be captured by reference; file ends with
        // this block and is copied. Without --screenshot no timer starts and the window stays
        // until it is closed.
        QTimer::singleShot(page.SettleMs, &window,
                           [&window, &page, file] { SaveScreenshot(window, page, file); });
    }
    const int result = QApplication::exec();
    // Cleanup waits until the event loop has ended, and the font service, installed first, is
    // removed last.
    qel::UnregisterEditStyleClasses();
    FinalizeStyleDefaults();
    qel::UninstallFontService();
    return result;
}
