/*
 * Wraps one frame in a small borderless window, shows it modally under an anchor widget and
 * reports how it was closed. The content finds its window through a property and ends it with
 * CloseWith, which stores the result that Popup then hands to its caller. A footer with the two
 * usual buttons is built here as well.
 */
#include "Frame.Inventory.Popup.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>

#include "Frame.Base.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.StdCtrls.h"

namespace {
const char *const PopupTagObjectProperty = "TagObject";
// The style's border (1), the shadow line below it (3) and its rounded corners (radius 6) stay
// clear of the frame, which lies on plain white.
const QMargins KBorder(3, 3, 3, 5);
} // namespace

TFrameInventoryPopup::TFrameInventoryPopup(QWidget *AOwner, TFrameBase *AContent,
                                           const QSize &AFormSize)
    : QWidget(AOwner, Qt::Popup | Qt::FramelessWindowHint), FContent(AContent)
{
    // A top-level plain widget draws its style's background and border only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(this, QStringLiteral("combopopupshadowstyle"));
    resize(AFormSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(KBorder);
    if (AContent) {
        // The pop-up becomes the owner, so the content is deleted with it. Changing the parent
        // hides a widget, hence the Show after it is laid out.
        AContent->setParent(this);
        AContent->setProperty(PopupTagObjectProperty, QVariant::fromValue<QObject *>(this));
        layout->addWidget(AContent);
        AContent->Show();
    }
}

TFrameInventoryPopup::~TFrameInventoryPopup() = default;

// Follows the property set in the constructor; a widget without it gives a null object and so
// nullptr.
TFrameInventoryPopup *TFrameInventoryPopup::Of(const QWidget *AContent)
{
    if (!AContent)
        return nullptr;
    return qobject_cast<TFrameInventoryPopup *>(
        AContent->property(PopupTagObjectProperty).value<QObject *>());
}

bool TFrameInventoryPopup::IsPositive(TModalResult AResult)
{
    return AResult == mrOk || AResult == mrYes || AResult == mrContinue || AResult == mrAll ||
           AResult == mrYesToAll;
}

void TFrameInventoryPopup::CloseWith(TModalResult AResult)
{
    FModalResult = AResult;
    // Queued, so the button's click handler returns before the window closes. A pop-up that isn't
    // visible only takes the result.
    if (isVisible())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

TModalResult TFrameInventoryPopup::Popup(QWidget *AAnchor, bool ALeftOfAnchor)
{
    if (AAnchor) {
        const QPoint below = AAnchor->mapToGlobal(QPoint(0, AAnchor->height()));
        // With the anchor's left edge at x = 500 and a width of 287, the pop-up starts at x = 213.
        move(ALeftOfAnchor ? QPoint(below.x() - width(), below.y()) : below);
    }
    // Clears the last answer: a pop-up closed without a button must not repeat an earlier "Apply".
    FModalResult = mrNone;
    return ShowFormModal(this);
}

void TFrameInventoryPopup::showEvent(QShowEvent *AEvent)
{
    // Runs before the base class handles the event, so the content is reset first.
    if (FOnShowing)
        FOnShowing();
    QWidget::showEvent(AEvent);
}

// Hands the buttons back through the reference parameters; the footer owns them, and connecting
// their clicks is left to the caller.
QWidget *CreateApplyCancelFooter(QWidget *AParent, TQelButton *&AOk, TQelButton *&ACancel)
{
    auto *footer = new QWidget(AParent);
    footer->setObjectName(QStringLiteral("lFooter"));
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    AOk = new TQelButton(footer);
    AOk->setObjectName(QStringLiteral("btnOk"));
    AOk->SetText(QCoreApplication::translate("TFrameInventoryPopup", "Apply"));
    qel::SetStyleLookup(AOk, QStringLiteral("button.green"));
    ACancel = new TQelButton(footer);
    ACancel->setObjectName(QStringLiteral("btnCancel"));
    ACancel->SetText(QCoreApplication::translate("TFrameInventoryPopup", "Cancel"));
    for (TQelButton *button : {AOk, ACancel}) {
        button->setFixedSize(80, 32);
        layout->addWidget(button);
    }
    qel::SetDefaultButton(AParent, AOk);
    return footer;
}
