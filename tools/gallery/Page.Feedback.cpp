// The feedback page: markup labels, the styled message dialog, three stacked toasts and the
// About window.
#include <QDir>
#include <QTimer>
#include <QVBoxLayout>

#include "Gallery.h"
#include "Qel.FMX.Dialogs.h"
#include "Qel.FMX.Labels.h"
#include "Qel.Notification.Internal.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.Environment.h"
#include "View.Splash.h"

namespace gallery {
namespace {
// Shows the markup that TFormatLabel understands, nested tags, font colour and links included,
// then a plain text and a hint that wraps.
QWidget *LabelsSection()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const char *const texts[] = {
        "Products: <b>1,250</b> of <b>3,400</b> loaded",
        "<b>Bold with <i>bold italic</i> inside</b>, then <u>underlined</u> and <em>italic</em>",
        "API limit: <font color=\"#d63636\">throttled</font>, next request in <b>2 s</b>",
        "Read the <a href=\"help\">help pages</a> or the <a href=\"faq\">FAQ</a>"};
    for (const char *text : texts) {
        auto *label = new TFormatLabel;
        label->SetText(QString::fromUtf8(text));
        // Links are known once SetText has been given the markup, so this check has to follow it.
        // The handler is empty: a click on a sample link does nothing.
        if (label->Links().size())
            label->SetOnLinkClick([](TCustomFormatLabel *, const QString &) {});
        layout->addWidget(label);
    }
    // A store's name goes through the plain setter: its "<" is shown, not parsed.
    auto *plain = new TFormatLabel;
    plain->SetPlainText(QStringLiteral("Connection: Tom's <b shop & more"));
    layout->addWidget(plain);
    auto *hint = new TInfoHint;
    hint->setWordWrap(true);
    hint->setMinimumHeight(40);
    hint->SetText(QStringLiteral(
        "<i>Hint:</i> an access token starts with <b>shpat_</b>; the store name is the first "
        "part of its <u>myshopify.com</u> address."));
    layout->addWidget(hint);
    return box;
}

// Opens the message dialog, the toasts and the About window side by side. None of these calls may
// block, since the later windows would then be missing from the screenshot.
void ShowWindows(QWidget *AWindow)
{
    // The program's positive-button style.
    qel::SetPositiveButtonStyle(QStringLiteral("button.green"));
    auto *dialog = new TAppDialogMessage(AWindow);
    dialog->Setup(
        QStringLiteral("Delete the 3 selected products from the store? This cannot be undone."),
        qel::ConfirmYesNoParams(QStringLiteral("Delete products")));
    // A modeless dialog shown with show() returns at once. Running it with exec() would hold this
    // function here until someone answered the question.
    dialog->setModal(false);
    dialog->show();

    // The center has no parent to delete it and must outlive this function for the toasts to stay
    // up, so its deletion is tied to the end of the gallery window. The About window below is
    // handled the same way.
    auto *center = new TQelNotificationCenterInternal;
    QObject::connect(AWindow, &QObject::destroyed, [center] { delete center; });
    struct TToast
    {
        TMsgDlgType Kind;
        const char *Title;
        const char *Text;
    };
    const TToast toasts[] = {
        {TMsgDlgType::mtInformation, "Cache", "Products are loading into the cache."},
        {TMsgDlgType::mtConfirmation, "Saved", "3 products were updated in the store."},
        {TMsgDlgType::mtWarning, "Throttled",
         "The store asks to slow down; the next request waits 2 seconds."}};
    for (const TToast &toast : toasts) {
        auto notification = center->CreateNotification();
        notification->SetKind(toast.Kind);
        notification->SetTitle(QString::fromUtf8(toast.Title));
        notification->SetText(QString::fromUtf8(toast.Text));
        notification->SetEnableSound(false);
        // get() passes a plain pointer and does not hand over ownership; the local handle is
        // dropped at the end of each pass.
        center->Show(notification.get());
    }

    auto *about = new TViewSplash;
    QObject::connect(AWindow, &QObject::destroyed, [about] { delete about; });
    about->move(24, 680);
    about->ShowAbout();
}
} // namespace

void RegisterFeedbackPage()
{
    TPage page;
    page.GrabScreen = true;
    // The windows open about 100 ms after the page is built, so roughly 1100 ms remain for them to
    // appear and settle.
    page.SettleMs = 1200;
    page.Build = [](QWidget *AWindow) {
        // The order counts here. The settings are first pointed at a file in the temporary folder,
        // so that the value written next does not go to another settings file. The product address
        // is stored before the environment is registered.
        qel::ProgramSettings::SetFileName(
            QDir::temp().filePath(QStringLiteral("tillora-gallery.ini")));
        qel::ProgramSettings::SetValue(TShopifyEnvironment::KeyProductUrl,
                                       QStringLiteral("https://www.tillora.example"));
        RegisterShopifyEnvironment();
        auto *content = new QWidget(AWindow);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->setSpacing(16);
        layout->addWidget(Section(QStringLiteral("Markup labels"), LabelsSection()));
        layout->addStretch(1);
        // The delay lets the gallery window come up first. With AWindow as the timer's context,
        // the call is dropped if the window is destroyed before it fires.
        QTimer::singleShot(100, AWindow, [AWindow] { ShowWindows(AWindow); });
        return content;
    };
    AddPage(QStringLiteral("feedback"), page);
}
} // namespace gallery
