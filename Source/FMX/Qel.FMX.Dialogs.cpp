/*
 * Builds the styled message dialog and the icons and colours of the message kinds.
 * ShowMessageDialog packs its parameters into a request with StyledDialog as presenter and gives
 * it to qel::ShowDialog, so an installed function can answer first. Otherwise StyledDialog creates
 * a TAppDialogMessage, calls Setup and runs it. The base class handles the window: its place over
 * the owner, the backdrop picture and the shade. The derived class fills the panel, works out its
 * size in FitSize and reports the change through PanelResized. Each way of closing ends in done()
 * with a modal result.
 */
#include "Qel.FMX.Dialogs.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Objects.h"
#include "Qel.PathIcons.h"

namespace {
// The panel's starting size. FitSize later only widens it, but sets the height anew from the
// content.
constexpr int PanelWidth = 500;
constexpr int PanelHeight = 313;
constexpr int PanelPadding = 24;
constexpr int RowHeight = 32;
constexpr int RowGap = 32; // bottom margin of the caption and the client rows
constexpr int ButtonMargin = 16;
constexpr int ButtonMinWidth = 65;
constexpr int DialogIconSize = 32;
constexpr int IconGap = 8;
constexpr int IconTopMargin = -8;
// The room the shade keeps round the panel; an owner with less gives the panel its own window.
constexpr int KShadeMargin = 16;

// The panel's own look, so that it reads the same in a program that loads no style sheet:
// white, with the line and the lower edge of the "container.shadow" style, and the flat close
// cross of "button.close".
constexpr const char *KPanelLook =
    "QWidget#pnlContent { background-color: #ffffff; border: 1px solid #d8dee4; "
    "border-bottom: 2px solid #cfd6dd; border-radius: 6px; }"
    "QPushButton#btnClose { background: transparent; border: none; padding: 2px; }"
    "QPushButton#btnClose:hover { background-color: #e81123; color: #ffffff; }";

// Translations of the captions must be filed under this fixed context; without one, Qt returns the
// English text.
QString TrDialog(const char *AText)
{
    return QCoreApplication::translate("TAppDialogMessage", AText);
}

// The window of AOwner, or the application's main window: the active window, else the first
// visible top-level window that is neither a popup nor a tool window.
QWidget *OwnerWindow(QWidget *AOwner)
{
    if (AOwner)
        return AOwner->window();
    // The active window may itself be a dialog, so a message raised from a dialog lies over that
    // dialog. The search below skips dialogs.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Tool &&
            !qobject_cast<QDialog *>(widget))
            return widget;
    }
    // PlaceOverOwner then works with the primary screen.
    return nullptr;
}

// The button vector is passed on whole, so captions, timeouts and order survive.
TMessageDialogParams ParamsOf(const qel::TDialogRequest &ARequest)
{
    return TMessageDialogParams::Create(ARequest.DlgType)
        .Caption(ARequest.Title)
        .Buttons(ARequest.Buttons)
        .DefaultButton(ARequest.DefaultButton);
}

TModalResult StyledDialog(const qel::TDialogRequest &ARequest)
{
    // Nobody can press a button without a screen: the default button answers.
    if (qel::IsScreenless()) {
        std::fprintf(stderr, "%s\n", ARequest.Message.toUtf8().constData());
        return qel::ModalResultOf(ARequest.DefaultButton);
    }
    TAppDialogMessage dialog;
    dialog.Setup(ARequest.Message, ParamsOf(ARequest));
    // exec() returns the value given to done(): the pressed button's modal result, or mrCancel
    // from the cross or reject().
    return dialog.exec();
}
} // namespace

TMessageDialogParams TMessageDialogParams::Create(TMsgDlgType ADialogType)
{
    TMessageDialogParams params;
    params.FDialogType = ADialogType;
    return params;
}

TMessageDialogParams TMessageDialogParams::Caption(const QString &ACaption) const
{
    // The object called on stays unchanged, so a caller who ignores the return value loses the
    // setting.
    TMessageDialogParams params = *this;
    params.FCaption = ACaption;
    return params;
}

TMessageDialogParams TMessageDialogParams::DefaultButton(TMsgDlgBtn AButton) const
{
    TMessageDialogParams params = *this;
    params.FDefaultButton = AButton;
    return params;
}

TMessageDialogParams TMessageDialogParams::Buttons(const std::vector<TMsgDlgBtnEx> &AButtons) const
{
    TMessageDialogParams params = *this;
    params.FButtons = AButtons;
    return params;
}

TMessageDialogParams TMessageDialogParams::Buttons(const TMsgDlgButtons &AButtons) const
{
    TMessageDialogParams params = *this;
    params.FButtons.clear();
    // A set has no order, so the loop walks the kinds by value and relies on mbYes being the
    // lowest and mbClose the highest. A set written as mbNo, mbYes still gives Yes first.
    for (int kind = int(TMsgDlgBtn::mbYes); kind <= int(TMsgDlgBtn::mbClose); ++kind)
        if (AButtons.Contains(TMsgDlgBtn(kind)))
            params.FButtons.emplace_back(TMsgDlgBtn(kind));
    return params;
}

TShadedOverlayDialog::TShadedOverlayDialog(QWidget *AParent, const QString &AName)
    : QDialog(AParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    FOwner = parentWidget();
    setObjectName(AName);
    setModal(true);

    // Created before the panel, because later siblings are stacked on top: the shade must lie
    // under pnlContent.
    RectBack = new qel::TRectangle(this, QStringLiteral("RectBack"));
    // An opacity of 12 percent: 0.12 * 255 = 30.6, rounded to 31.
    RectBack->SetFill(QColor(0x23, 0x38, 0x4A, qRound(0.12 * 255)));
    RectBack->SetStrokeKind(qel::TShape::None);
    RectBack->setAttribute(Qt::WA_TransparentForMouseEvents);

    pnlContent = new TQelStyledControl(this);
    // The selector in KPanelLook matches this object name; renaming one without the other loses
    // the panel's look.
    pnlContent->setObjectName(QStringLiteral("pnlContent"));
    pnlContent->SetStyleLookup(QStringLiteral("container.shadow"));
    // Lets a plain QWidget subclass paint the background and border of its style sheet.
    pnlContent->setAttribute(Qt::WA_StyledBackground);
    pnlContent->setStyleSheet(QString::fromLatin1(KPanelLook));
}

bool TShadedOverlayDialog::HasOwnWindow() const
{
    return FOwnWindow;
}

void TShadedOverlayDialog::PlaceOverOwner()
{
    const QScreen *screen = FOwner ? FOwner->screen() : QGuiApplication::primaryScreen();
    const QRect area = FOwner ? FOwner->geometry() : screen ? screen->availableGeometry() : QRect();
    // A 500 x 313 panel asks for 532 x 345. An owner 520 wide is therefore too small and the panel
    // becomes the window.
    const QSize room = pnlContent->size() + QSize(2 * KShadeMargin, 2 * KShadeMargin);
    FOwnWindow = area.width() < room.width() || area.height() < room.height();
    if (!FOwnWindow) {
        setGeometry(area);
        // grab() paints the owner's own content and not the screen, so this dialog is not in the
        // picture even when it already covers the owner. A hidden owner gives no picture.
        FBackdrop = FOwner && FOwner->isVisible() ? FOwner->grab() : QPixmap();
    } else {
        // The panel is the window, centred on the owner and kept on its screen.
        QRect own(QPoint(0, 0), pnlContent->size());
        own.moveCenter(area.center());
        if (screen) {
            const QRect screenArea = screen->availableGeometry();
            // std::clamp needs a lower bound no greater than the upper, hence the std::max. On a
            // screen from 0 to 1919 a panel 500 wide may start at 0 to 1419; one 2000 wide would
            // give -81, so it starts at 0.
            own.moveLeft(std::clamp(own.left(), screenArea.left(),
                                    std::max(screenArea.left(), screenArea.right() - own.width())));
            own.moveTop(std::clamp(own.top(), screenArea.top(),
                                   std::max(screenArea.top(), screenArea.bottom() - own.height())));
        }
        setGeometry(own);
        FBackdrop = QPixmap();
    }
    RectBack->setVisible(!FOwnWindow);
    // Comes after setGeometry, so that rect() already has the new size.
    RectBack->setGeometry(rect());
}

// Escape and closing the window arrive here. The base version would end with QDialog::Rejected
// instead of a modal result.
void TShadedOverlayDialog::reject()
{
    done(mrCancel);
}

void TShadedOverlayDialog::paintEvent(QPaintEvent *)
{
    // The owner as it was when the dialog opened, shaded by RectBack: the shade needs no
    // compositing window manager.
    QPainter painter(this);
    // The backdrop is null when the panel is its own window or no visible owner could be pictured;
    // a plain fill takes its place.
    if (!FBackdrop.isNull())
        painter.drawPixmap(rect(), FBackdrop);
    else
        painter.fillRect(rect(), FOwnWindow ? QColor(Qt::white) : palette().window().color());
}

// The event is left unnamed because other methods call this with nullptr; it must not be read
// here.
void TShadedOverlayDialog::resizeEvent(QResizeEvent *)
{
    RectBack->setGeometry(rect());
    // A window 1000 wide puts a 500 wide panel at x = 250; in its own window the panel lands at 0.
    pnlContent->move((width() - pnlContent->width()) / 2, (height() - pnlContent->height()) / 2);
}

void TShadedOverlayDialog::PanelResized()
{
    // A panel that outgrew the room (or shrank into it again) moves the window.
    if (isVisible())
        PlaceOverOwner();
    // Called directly because the panel can change size while the window keeps its own, and Qt
    // then sends no resize event.
    resizeEvent(nullptr);
}

bool TShadedOverlayDialog::event(QEvent *AEvent)
{
    // The owner may have moved, changed size or been repainted since the constructor ran, so place
    // and picture are renewed on showing.
    if (AEvent->type() == QEvent::Show)
        PlaceOverOwner(), resizeEvent(nullptr);
    return QDialog::event(AEvent);
}

TAppDialogMessage::TAppDialogMessage(QWidget *AOwner)
    : TShadedOverlayDialog(OwnerWindow(AOwner), QStringLiteral("AppDialogMessage"))
{
    pnlContent->resize(PanelWidth, PanelHeight);
    auto *panelLayout = new QVBoxLayout(pnlContent);
    panelLayout->setContentsMargins(PanelPadding, PanelPadding, PanelPadding, PanelPadding);
    panelLayout->setSpacing(0);

    lCaption = new QWidget(pnlContent);
    lCaption->setObjectName(QStringLiteral("lCaption"));
    // The row and the gap below it are one widget of 64 pixels, so hiding the caption removes
    // both.
    lCaption->setFixedHeight(RowHeight + RowGap);
    auto *captionLayout = new QHBoxLayout(lCaption);
    captionLayout->setContentsMargins(0, 0, 0, RowGap);
    captionLayout->setSpacing(8);
    txtCaption = new QLabel(lCaption);
    // Keeps markup characters in a caption visible as typed; the message label does the same.
    txtCaption->setTextFormat(Qt::PlainText);
    txtCaption->setObjectName(QStringLiteral("txtCaption"));
    txtCaption->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    txtCaption->setStyleSheet(QStringLiteral("font-size: 20px;"));
    captionLayout->addWidget(txtCaption, 1);
    btnClose = new QPushButton(QStringLiteral("X"), lCaption);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    qel::SetStyleLookup(btnClose, QStringLiteral("button.close"));
    btnClose->setFixedSize(RowHeight, RowHeight);
    // Without focus and auto-default the cross cannot take the Tab or Enter key from the footer's
    // buttons.
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
    captionLayout->addWidget(btnClose);
    panelLayout->addWidget(lCaption);

    lClient = new QWidget(pnlContent);
    lClient->setObjectName(QStringLiteral("lClient"));
    auto *clientLayout = new QHBoxLayout(lClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    LayoutIconArea = new QWidget(lClient);
    LayoutIconArea->setObjectName(QStringLiteral("LayoutIconArea"));
    // 32 for the icon and 8 for the gap. Hiding this area gives the message the full width.
    LayoutIconArea->setFixedWidth(DialogIconSize + IconGap);
    // The icon lies on the panel, so that its negative top margin can reach above its area.
    FIcon = new TQelStyledControl(pnlContent);
    FIcon->setObjectName(QStringLiteral("Icon"));
    FIcon->resize(DialogIconSize, DialogIconSize);
    clientLayout->addWidget(LayoutIconArea);
    txtMessage = new QLabel(lClient);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    txtMessage->setTextFormat(Qt::PlainText);
    // Lets FitSize ask for the height of the wrapped text at a given width.
    txtMessage->setWordWrap(true);
    clientLayout->addWidget(txtMessage, 1);
    panelLayout->addWidget(lClient, 1);
    panelLayout->addSpacing(RowGap);

    lFooter = new QWidget(pnlContent);
    lFooter->setObjectName(QStringLiteral("lFooter"));
    lFooter->setFixedHeight(RowHeight);
    auto *footerLayout = new QHBoxLayout(lFooter);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(0);
    // Pushes the buttons to the right edge, as CreateButtons adds them after this stretch.
    footerLayout->addStretch(1);
    panelLayout->addWidget(lFooter);

    // Gives the window a first geometry from the starting panel size; Setup and the show event
    // correct it.
    PlaceOverOwner();
}

TAppDialogMessage::~TAppDialogMessage() = default;

// Must run before exec(). The texts, buttons and visibility are set first, because FitSize at the
// end measures them all.
void TAppDialogMessage::Setup(const QString &AMessage, const TMessageDialogParams &AParams)
{
    txtCaption->setText(AParams.FCaption);
    lCaption->setVisible(!AParams.FCaption.isEmpty());
    txtMessage->setText(AMessage);
    CreateButtons(AParams.FButtons);

    const QString iconStyle = qel::MessageKindIconStyle(AParams.FDialogType);
    qel::ApplyMessageKindIcon(FIcon, AParams.FDialogType);
    LayoutIconArea->setVisible(!iconStyle.isEmpty());
    FIcon->setVisible(!iconStyle.isEmpty());

    // Fonts from style sheets must be applied before any text is measured.
    ensurePolished();
    const TModalResult defaultResult = qel::ModalResultOf(AParams.FDefaultButton);
    // Buttons are matched by modal result and the first match wins. If the default kind is not
    // among the buttons, for example Cancel with only Yes and No, none is marked here.
    for (QPushButton *button : FItems)
        if (button->property("modalResult").toInt() == defaultResult) {
            button->setDefault(true);
            button->setFocus();
            break;
        }
    FitSize();
}

void TAppDialogMessage::CreateButtons(const std::vector<TMsgDlgBtnEx> &AButtons)
{
    for (QPushButton *button : FItems)
        delete button;
    FItems.clear();
    // Keeps SizeButton from fitting the panel to a half-filled footer after each button; Setup
    // fits it once at the end.
    FUpdatingFooter = true;
    auto *footerLayout = qobject_cast<QHBoxLayout *>(lFooter->layout());
    const QString positiveStyle = qel::PositiveButtonStyle();
    for (std::size_t i = 0; i < AButtons.size(); ++i) {
        const TMsgDlgBtnEx &item = AButtons[i];
        auto *button = new QPushButton(
            item.Caption.isEmpty() ? qel::StandardButtonCaption(item.DlgBtn) : item.Caption,
            lFooter);
        const TModalResult result = qel::ModalResultOf(item.DlgBtn);
        button->setProperty("modalResult", result);
        // Buttons in a QDialog are auto-default unless told otherwise; Setup marks the one meant
        // for Enter.
        button->setAutoDefault(false);
        if (IsPositive(result) && !positiveStyle.isEmpty())
            qel::SetStyleLookup(button, positiveStyle);
        qel::SetControlMargins(button, QMarginsF(ButtonMargin, 0, 0, 0));
        // The result is captured by value, since the loop variable is gone by the time of the
        // click.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        // Each button has its own timer, and the first to fire ends the dialog: with 10 and 30
        // seconds, the first button answers. The button is the timer's context, so deleting it
        // drops the timer.
        if (item.Timeout > 0)
            QTimer::singleShot(item.Timeout * 1000, button, [button] { button->click(); });
        footerLayout->addSpacing(ButtonMargin);
        footerLayout->addWidget(button);
        FItems.push_back(button);
        SizeButton(button);
    }
    // Tab order follows the array.
    for (std::size_t i = 1; i < FItems.size(); ++i)
        setTabOrder(FItems[i - 1], FItems[i]);
    FUpdatingFooter = false;
}

void TAppDialogMessage::SizeButton(QPushButton *AButton)
{
    AButton->ensurePolished();
    const int textWidth = AButton->fontMetrics().horizontalAdvance(AButton->text());
    // A text 20 wide would give 52 and is raised to 65; a text 60 wide gives 92.
    AButton->setFixedSize(std::max(textWidth + 32, ButtonMinWidth), RowHeight);
    if (!FUpdatingFooter)
        FitSize();
}

void TAppDialogMessage::FitSize()
{
    // Each button below adds its width and one margin, but n buttons have only n - 1 gaps, so one
    // margin is taken off first. A single button of 65 needs 32 + 81 = 113, which is 48 of padding
    // and the button.
    int needed = 2 * PanelPadding - ButtonMargin;
    for (QPushButton *button : FItems)
        needed += button->width() + ButtonMargin;
    int panelWidth = pnlContent->width();
    if (panelWidth < needed) {
        const QScreen *screen = Owner() ? Owner()->screen() : QGuiApplication::primaryScreen();
        const int screenWidth = screen ? screen->geometry().width() : needed;
        // Many or long buttons widen the panel, though never past the screen's width.
        panelWidth = std::min(needed, screenWidth);
    }
    const int clientWidth = panelWidth - 2 * PanelPadding;
    // isVisibleTo answers as if the dialog were shown; isVisible would be false while Setup runs
    // before exec(). A 500 wide panel leaves 452, or 412 beside an icon.
    const int messageWidth =
        clientWidth - (LayoutIconArea->isVisibleTo(this) ? DialogIconSize + IconGap : 0);
    txtMessage->ensurePolished();
    const int messageHeight = txtMessage->text().isEmpty()
                                  ? 0
                                  : std::min(txtMessage->heightForWidth(messageWidth), 10000);
    const int captionHeight = lCaption->isVisibleTo(this) ? RowHeight + RowGap : 0;
    // Mirrors the layout built in the constructor, so a change there must be repeated here. A
    // message 17 high with a caption gives 17 + 32 + 64 + 48 + 32 = 193.
    const int panelHeight = messageHeight + RowHeight + captionHeight + 2 * PanelPadding + RowGap;
    pnlContent->resize(panelWidth, panelHeight);
    // Positions the rows now, as the mapTo call below reads them.
    pnlContent->layout()->activate();
    // A single line of text lines up with the icon's middle.
    const int iconTop = messageHeight >= DialogIconSize ? 0 : IconTopMargin;
    FIcon->move(LayoutIconArea->mapTo(pnlContent, QPoint(0, iconTop)));
    FIcon->raise();
    // Comes last, because placing the window reads the panel's final size.
    PanelResized();
}

TModalResult ShowMessageDialog(const QString &AMessage, const TMessageDialogParams &AParams)
{
    qel::TDialogRequest request;
    // An empty caption stays empty: the styled dialog then hides its caption row, where the
    // standard box would show a default title.
    request.Title = AParams.FCaption;
    request.Message = AMessage;
    request.DlgType = AParams.FDialogType;
    request.Buttons = AParams.FButtons;
    request.DefaultButton = AParams.FDefaultButton;
    request.Presenter = StyledDialog;
    return qel::ShowDialog(request);
}

bool ConfirmYesNo(const QString &AMessage, const QString &ACaption)
{
    return IsPositive(ShowMessageDialog(AMessage, qel::ConfirmYesNoParams(ACaption)));
}

namespace qel {
TMessageDialogParams ConfirmYesNoParams(const QString &ACaption)
{
    // Starting from an empty button list, the set overload adds Yes and then No.
    return TMessageDialogParams::Create(TMsgDlgType::mtConfirmation)
        .Caption(ACaption)
        .Buttons(TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo})
        .DefaultButton(TMsgDlgBtn::mbNo);
}

QString StandardButtonCaption(TMsgDlgBtn AButton)
{
    switch (AButton) {
    case TMsgDlgBtn::mbYes:
        return TrDialog("Yes");
    case TMsgDlgBtn::mbNo:
        return TrDialog("No");
    case TMsgDlgBtn::mbOK:
        return TrDialog("OK");
    case TMsgDlgBtn::mbCancel:
        return TrDialog("Cancel");
    case TMsgDlgBtn::mbAbort:
        return TrDialog("Abort");
    case TMsgDlgBtn::mbRetry:
        return TrDialog("Retry");
    case TMsgDlgBtn::mbIgnore:
        return TrDialog("Ignore");
    case TMsgDlgBtn::mbAll:
        return TrDialog("All");
    case TMsgDlgBtn::mbNoToAll:
        return TrDialog("No to All");
    case TMsgDlgBtn::mbYesToAll:
        return TrDialog("Yes to All");
    case TMsgDlgBtn::mbHelp:
        return TrDialog("Help");
    case TMsgDlgBtn::mbClose:
        return TrDialog("Close");
    }
    // Reached only by a value outside the listed kinds.
    return QString();
}

QColor MessageKindColor(TMsgDlgType AKind)
{
    switch (AKind) {
    case TMsgDlgType::mtWarning:
        return QColor(0xE8, 0x9A, 0x0C);
    case TMsgDlgType::mtError:
        return QColor(0xD6, 0x36, 0x36);
    case TMsgDlgType::mtConfirmation:
        return QColor(0x1E, 0x8E, 0x5A);
    // Information and custom messages share the colour returned below.
    case TMsgDlgType::mtInformation:
    case TMsgDlgType::mtCustom:
        break;
    }
    return QColor(0x10, 0x83, 0xEE);
}

QString MessageKindIconStyle(TMsgDlgType AKind)
{
    switch (AKind) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("notification.icon.warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("notification.icon.error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("notification.icon.information");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("notification.icon.confirmation");
    // The empty name stands for "no icon": Setup hides the icon area on it and
    // ApplyMessageKindIcon removes the path.
    case TMsgDlgType::mtCustom:
        break;
    }
    return QString();
}

void ApplyMessageKindIcon(TQelStyledControl *AIcon, TMsgDlgType AKind)
{
    if (!AIcon)
        return;
    const QString style = MessageKindIconStyle(AKind);
    AIcon->SetStyleLookup(style);
    // An icon from an earlier call is reused, so repeated calls on one holder do not pile up
    // children.
    auto *path = AIcon->findChild<TPath *>(QStringLiteral("ImgPath"), Qt::FindDirectChildrenOnly);
    if (style.isEmpty()) {
        // Deleting a null pointer does nothing, so a holder that never had an icon needs no test.
        delete path;
        return;
    }
    if (!path) {
        path = new TPath(AIcon, QStringLiteral("ImgPath"));
        path->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Only information is left for the last case, since the custom kind has already returned.
    const char *icon = AKind == TMsgDlgType::mtWarning        ? "PATH_NOTIFY_WARNING"
                       : AKind == TMsgDlgType::mtError        ? "PATH_NOTIFY_ERROR"
                       : AKind == TMsgDlgType::mtConfirmation ? "PATH_NOTIFY_SUCCESS"
                                                              : "PATH_ABOUT";
    path->SetData(TPathIcons::Instance().GetPathData(QString::fromLatin1(icon)));
    path->SetFill(MessageKindColor(AKind));
    // Leaves 2 pixels on each side, 28 x 28 in a 32 x 32 holder. The size is taken once, so the
    // holder must have its final size before this call.
    path->setGeometry(AIcon->rect().adjusted(2, 2, -2, -2));
    // A child added to a holder that is already visible stays hidden until shown.
    path->show();
}
} // namespace qel
